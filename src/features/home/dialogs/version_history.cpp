/*
 * Builds the release history that the notes overlay pages through: a table of versions, oldest
 * first, each with its notes and, for some versions, a warning. Small helpers turn a title, a
 * text, an icon and a colour into one note, and the builder strings these together version by
 * version. The first call to versionInfos() runs the builder, and later calls return the same
 * table. versionIndex() turns a version string into a position in that table. Positions and paging
 * both rest on the order of the entries, so that order is part of the data.
 */
#include "features/home/dialogs/version_history.h"

#include "core/version.h"

namespace korvanto {
namespace {

// Makes a note whose icon is a text character. The text goes through exactly as given, so the
// caller writes the colon at the end of the title. highlighted comes last with a default of false,
// so a plain note can leave it out and a highlighted one only adds true after the colour.
VersionInfo vhNote(const char* title, const char* text, const char* glyph, const QColor& colour,
                   bool highlighted = false) {
  // NoteSymbol::glyph is the enumerator that says the icon is a character, while the bare glyph
  // inside fromUtf8 is the parameter holding that character; the scope keeps the two apart. The
  // characters are outside ASCII, so the bytes must be decoded as UTF-8, and this source has to
  // stay saved as UTF-8 for them to arrive intact.
  return {title, text, NoteIcon{NoteSymbol::glyph, colour, QString::fromUtf8(glyph)}, highlighted};
}

// Makes a note whose icon is one of the NoteSymbol values instead of a character. There is no
// highlighted parameter, so a note built this way can't be highlighted without extending the
// helper.
VersionInfo vhDrawn(const char* title, const char* text, NoteSymbol symbol, const QColor& colour) {
  // The {} leaves the character string of the icon empty, because the symbol alone says what to
  // show. The values are matched by position, so reordering the fields of NoteIcon or VersionInfo
  // means changing this line and the one in vhNote together.
  return {title, text, NoteIcon{symbol, colour, {}}, false};
}

// Fixed faults carry the beetle in cyan.
VersionInfo vhFixed(const char* title, const char* text) {
  // Symbol and colour are set here once for every fix, so changing either one restyles the fixes
  // of the whole history, including those that come through vhBugfix.
  return vhDrawn(title, text, NoteSymbol::bug, noteColour::cyan());
}

// Short form for fixes that have no title of their own. The entries up to 1.8.5 use it, while
// those from 2.0.1 on call vhFixed with a title naming the fault.
VersionInfo vhBugfix(const char* text) {
  // With this one fixed title, several notes of the same version can carry the same title, six of
  // them in 1.7.0. A title therefore can't serve as a key to find a note.
  return vhFixed("Bugfix:", text);
}

// The part of the 2.0.x warning that both variants share. The compiler joins the adjacent literals
// without adding anything, so the space at the end of a piece is what separates the words across
// the join, and only the written \n starts a new line. The text ends with \n so that the sentence
// added by vhWarningA or vhWarningB stands on its own line, the fifth.
const char* const kVhWarningLines =
    "Die Version 2.0.0 ist ein großer Schritt für das Benutzererlebnis in Korvanto. Die "
    "Stabilität wurde erheblich verbessert und bisher eventuell verwirrende Texte / Funktionen "
    "wurden angepasst.\n"
    "Diese Änderungen erforderten jedoch eine grundlegende Überarbeitung vieler Funktionen.\n"
    "Um den Umstieg so einfach wie möglich zu gestalten, bieten wir eine eingebaute Funktion zur "
    "Anpassung Ihrer Daten.\n"
    "Entscheiden Sie sich dafür diese durchzuführen, kann es in älteren Versionen von Korvanto "
    "zu Problemen kommen.\n";

// The warning for 2.0.0. It differs from vhWarningB by a single word in the closing sentence, "die
// Version" here against "eine Version" there, so merging the two would change a text that is
// shown.
std::string vhWarningA() {
  // The conversion to std::string is needed because + doesn't join a char pointer and a literal.
  // It also makes a fresh string for each call, so the shared lines stay unchanged.
  return std::string(kVhWarningLines) +
         "Updaten Sie also am besten all Ihre Geräte auf die Version 2.x.x";
}

// The warning for 2.0.1 to 2.0.5, which are five separate calls and so five separate copies of the
// text. An edit to the shared lines reaches these and 2.0.0 alike.
std::string vhWarningB() {
  // Only the closing sentence belongs here; wording meant for both variants goes into
  // kVhWarningLines.
  return std::string(kVhWarningLines) +
         "Updaten Sie also am besten all Ihre Geräte auf eine Version 2.x.x";
}

// Appends the versions one after another in the order of release. Nothing sorts or checks the list
// afterwards, so the place of a push_back decides the position a version gets, and a new version
// belongs after the last one. Each entry holds the version string, the braced list of notes in
// display order and optionally a warning; features come before fixes within an entry.
std::vector<Version> vhBuildVersionInfos() {
  // Growing the vector may move the entries already in it. That does no harm here, since no
  // reference to an entry is taken before the table is complete.
  std::vector<Version> v;
  // The oldest version has position 0, so nothing older can be paged to from here. The entry has
  // only two parts, the version and its notes, which leaves the warning at its default.
  v.push_back(
      {"1.0.0",
       {vhNote("Sicherheitsverbesserungen:",
               "Anmeldung und Datenzugriff wurden abgesichert, damit jeder Shop nur seine "
               "eigenen Daten sieht.",
               "⚔", noteColour::red()),
        vhNote("Dieser Dialog:", "Nach jedem Update zeigt Korvanto hier, was sich geändert hat.",
               "ℹ", noteColour::blue()),
        vhNote("Variable Nummern:",
               "Auftrags-, Kunden- und Rechnungsnummern können jetzt frei festgelegt "
               "werden.",
               "№", noteColour::deepPurple()),
        vhNote("QR-Code Feld:",
               "Über das Codefeld in der Kopfzeile lassen sich Aufträge per QR-Code direkt "
               "öffnen.",
               "▦", noteColour::teal()),
        vhNote("CSV-Import überarbeitet:",
               "Der Import von Kunden aus CSV-Dateien erkennt Spalten jetzt zuverlässiger.", "⇩",
               noteColour::green()),
        vhNote(
            "Kiosk-Version:", "Kunden können ihre Daten im Kioskmodus am Tresen selbst eingeben.",
            "☺", noteColour::amber()),
        vhNote("Automatische Kunden Benachrichtigung:",
               "Kunden werden bei Statusänderungen ihres Auftrags automatisch per E-Mail "
               "informiert.",
               "✉", noteColour::pink()),
        vhNote("Filialenverwaltung:",
               "Mehrere Filialen können angelegt und Mitarbeitern zugeordnet werden.", "♜",
               noteColour::deepOrange()),
        vhBugfix("Mehrere kleine Fehler in der Auftragsübersicht wurden behoben.")}});
  // Character and colour are chosen note by note and no table ties them to a topic. The smiling
  // face stands for the kiosk mode in amber here, and for editing the profile in blue in 1.2.1. A
  // new note can therefore reuse a character without affecting older ones.
  v.push_back(
      {"1.1.0",
       {vhNote("Versionshistorie:",
               "Über die Einstellungen lassen sich alle bisherigen Änderungen nachlesen.", "↻",
               noteColour::blue()),
        vhNote(
            "Quick Mode:", "Aufträge können mit wenigen Angaben im Schnellmodus angelegt werden.",
            "⚡", noteColour::amber()),
        vhNote("Historie mit Briefpapier:",
               "Der Ausdruck der Auftragshistorie nutzt jetzt das eigene Briefpapier.", "✎",
               noteColour::deepPurple()),
        vhNote("Mehrere Unterschriftenpads:",
               "Jedem Arbeitsplatz kann ein eigenes Unterschriftenpad zugeordnet werden.", "✍",
               noteColour::teal()),
        vhNote("Backups:",
               "Unter Einstellungen > Backups können die Daten des Shops gesichert werden.", "☁",
               noteColour::lightBlue()),
        vhNote("Neuer Kiosk-Modus:",
               "Der Kioskmodus wurde neu gestaltet und führt Kunden Schritt für Schritt.", "☺",
               noteColour::amber()),
        vhNote("Dunkles Design:",
               "Korvanto kann jetzt auch in einer dunklen Darstellung genutzt "
               "werden.",
               "☾", noteColour::deepPurple()),
        vhNote("Aufträge übersichtlicher:",
               "Die Auftragsliste zeigt Status und Fälligkeit auf einen Blick.", "☰",
               noteColour::green()),
        vhNote("Verbesserte Einstellungen:", "Die Einstellungen sind jetzt nach Themen gruppiert.",
               "⚙", noteColour::blue()),
        vhNote("Verbesserte Suchfunktion:",
               "Die Suche findet Aufträge auch über Gerät, Seriennummer und Telefonnummer.", "⚲",
               noteColour::teal())}});
  // A version made up only of fixes is an ordinary entry. The inner braces still form the list of
  // notes, so vhBugfix can stand there without any vhNote beside it.
  v.push_back({"1.1.1",
               {vhBugfix("Das Speichern von Aufträgen ohne Gerät führte zu einem Fehler."),
                vhBugfix("Umlaute wurden im Ausdruck teilweise falsch dargestellt.")}});
  v.push_back(
      {"1.1.2",
       {vhNote("Aufträge löschen:", "Administratoren können Aufträge jetzt dauerhaft löschen.", "✖",
               noteColour::red()),
        vhNote("Unterschriftenpad angepasst:",
               "Das Unterschriftenpad reagiert schneller und zeigt den Auftrag größer an.", "✍",
               noteColour::teal()),
        vhNote("Import von CSV Aufträgen:",
               "Aufträge aus anderen Programmen können als CSV-Datei übernommen werden.", "⇩",
               noteColour::green()),
        vhNote("Anpassung der Textfelder:",
               "Textfelder prüfen ihre Eingaben jetzt direkt beim Tippen.", "✎",
               noteColour::blue()),
        vhBugfix("Die Sortierung der Auftragsliste ging nach dem Neuladen verloren."),
        vhBugfix("Ein Fehler beim Drucken von Etiketten wurde behoben.")}});
  // The position counts entries and isn't worked out from the version number: 1.2.0 is at position
  // 4 because 1.0.0, 1.1.0, 1.1.1 and 1.1.2 come before it. Code that needs a position should ask
  // versionIndex() rather than keep a number of its own, since an entry inserted earlier moves all
  // later ones up by one.
  v.push_back(
      {"1.2.0",
       {vhNote("Warenwirtschaft (Beta):",
               "Ersatzteile können erfasst, gebucht und Aufträgen zugeordnet werden.", "⛁",
               noteColour::deepOrange()),
        vhNote("Fehlerbehandlung:",
               "Fehler werden jetzt verständlich angezeigt und automatisch protokolliert.", "⚠",
               noteColour::red()),
        vhNote("RFID-Unterstützung:", "Aufträge lassen sich mit RFID Karten öffnen.", "⌁",
               noteColour::lightBlue()),
        vhNote("Unterschriftenpad Update:",
               "Unterschriften werden jetzt direkt im Auftrag gespeichert.", "✍",
               noteColour::teal()),
        vhNote("Automatische Abmeldung entfernt:",
               "Die automatische Abmeldung nach längerer Pause entfällt.", "➜",
               noteColour::green()),
        vhNote("HEX Farben:", "Die Shopfarben können als HEX Wert eingegeben werden.", "◐",
               noteColour::pink()),
        vhNote("Kunde anlegen verbessert:",
               "Beim Anlegen eines Kunden werden Pflichtfelder deutlich markiert.", "☺",
               noteColour::amber()),
        vhNote("Status Auswahl deutlicher:", "Die Statusauswahl zeigt die Farben der Status an.",
               "◉", noteColour::deepPurple()),
        vhNote("Suchfelder werden geleert:",
               "Nach dem Auswählen eines Eintrags wird das Suchfeld geleert.", "⌫",
               noteColour::blue()),
        vhNote("Shop-Einstellungen:",
               "Name, Anschrift und Kontaktdaten des Shops können selbst gepflegt werden.", "⚙",
               noteColour::teal()),
        vhBugfix("Die Filialauswahl merkte sich die letzte Wahl nicht.")}});
  v.push_back(
      {"1.2.1",
       {vhNote("Warenwirtschaft Erweiterung:",
               "Teile können jetzt mit Lagerort und Mindestbestand erfasst werden.", "⛁",
               noteColour::deepOrange()),
        vhNote("Neue Mitarbeiterauswertung:",
               "Das Dashboard zeigt, welcher Mitarbeiter wie viele Reparaturen übernommen "
               "hat.",
               "✪", noteColour::amber()),
        vhNote("Profil bearbeiten:", "Name und Profilbild lassen sich im eigenen Profil ändern.",
               "☺", noteColour::blue()),
        vhBugfix("Das Dashboard zeigte zum Jahreswechsel falsche Zahlen."),
        vhBugfix("Der Export von Kunden brach bei Sonderzeichen ab.")}});
  // The only version with highlighted notes: the checklist and the mail texts pass true as the
  // last argument of vhNote. The other notes of the table are built with the value false.
  v.push_back(
      {"1.2.2",
       {vhNote("Eigene Checkliste:",
               "Für die Geräteannahme kann eine eigene Checkliste hinterlegt werden.", "☑",
               noteColour::green(), true),
        vhNote("Voraussichtliche Kosten:",
               "Im Auftrag können die voraussichtlichen Kosten vermerkt werden.", "€",
               noteColour::amber()),
        vhNote("Hinweise im Kiosk-Modus:",
               "Im Kioskmodus können eigene Hinweise für Kunden angezeigt werden.", "ℹ",
               noteColour::blue()),
        vhNote("Eigene Mailtexte:",
               "Die Texte der automatischen E-Mails lassen sich selbst formulieren.", "✉",
               noteColour::pink(), true),
        vhNote("Kundenmatching:", "Beim Anlegen werden bereits vorhandene Kunden vorgeschlagen.",
               "⇄", noteColour::deepPurple()),
        vhNote("Mitarbeiterauswertung verbessert:",
               "Die Auswertung lässt sich nach Monaten betrachten.", "✪", noteColour::amber()),
        vhNote("Stabilitätsverbesserungen:",
               "Korvanto startet schneller und verliert seltener die Verbindung.", "⚓",
               noteColour::teal()),
        vhNote("Historie eingeblendet:",
               "Die Historie eines Auftrags ist jetzt direkt im Auftrag sichtbar.", "↻",
               noteColour::lightBlue()),
        vhBugfix("Der Kioskmodus blieb nach dem Absenden gelegentlich hängen.")}});
  v.push_back({"1.2.3",
               {vhNote("Anrede auswählen:", "Bei Kunden kann die Anrede ausgewählt werden.", "☺",
                       noteColour::blue()),
                vhNote("Warenwirtschaft Backup:",
                       "Die Daten der Warenwirtschaft sind jetzt Teil des Backups.", "☁",
                       noteColour::lightBlue()),
                vhBugfix("Ein Fehler beim Drucken mit Briefpapier wurde behoben.")}});
  v.push_back(
      {"1.3.0",
       {vhNote(
            "Partnerportal:", "Partner können Aufträge über ein eigenes Frontend einreichen.",
            "⇆", noteColour::deepPurple()),
        vhNote("Lieferscheine:", "Für Aufträge lassen sich Lieferscheine erstellen und drucken.",
               "❏", noteColour::deepOrange()),
        vhNote("Name im Kundenfrontend entfernt:",
               "Das Kundenfrontend zeigt aus Datenschutzgründen keinen Namen mehr.", "⊘",
               noteColour::red()),
        vhNote("Großschreiben:", "Namen werden beim Anlegen automatisch großgeschrieben.", "⇪",
               noteColour::blue()),
        vhNote("Firma auf Drucken:", "Der Firmenname eines Kunden erscheint auf allen Ausdrucken.",
               "♜", noteColour::teal()),
        vhNote(
            "Wiedervorlage optional:", "Die Wiedervorlage eines Auftrags kann abgeschaltet werden.",
            "⚑", noteColour::amber()),
        vhNote("Statusfarbe einstellen:", "Jeder Status kann eine eigene Farbe erhalten.", "◐",
               noteColour::pink()),
        vhBugfix("Die Suche nach Telefonnummern mit Leerzeichen fand nichts."),
        vhBugfix("Ein Fehler bei der Anzeige langer Gerätenamen wurde behoben.")}});
  // A version without a single fix is as valid as one with nothing else, so code reading the table
  // can't count on finding either kind of note in an entry.
  v.push_back(
      {"1.4.0",
       {vhNote("Preise im Kiosk-Modus:", "Der Kioskmodus kann die Preise der Reparaturen anzeigen.",
               "€", noteColour::green()),
        vhNote("Preisfilter:", "Fehlerbilder lassen sich nach Preis filtern.", "⇅",
               noteColour::blue()),
        vhNote(
            "Externer Kiosk-Modus:", "Der Kioskmodus kann auch auf einem separaten Gerät laufen.",
            "⇆", noteColour::deepPurple()),
        vhNote("Einklappbare Seitenleiste:",
               "Die Seitenleiste lässt sich einklappen, um mehr Platz zu schaffen.", "◂",
               noteColour::teal()),
        vhNote("Dienstleister auswählen:",
               "Aufträge können an externe Dienstleister übergeben werden.", "➤",
               noteColour::deepOrange()),
        vhNote("Fehler direkt in der Übersicht:",
               "Die Auftragsliste zeigt das Fehlerbild jedes Auftrags.", "☰", noteColour::amber()),
        vhNote("Aufträge kopieren:",
               "Ein bestehender Auftrag kann als Vorlage für einen neuen dienen.", "❐",
               noteColour::lightBlue()),
        vhNote("Sperrcode löschen:",
               "Der Sperrcode eines Geräts kann nach der Reparatur gelöscht werden.", "☒",
               noteColour::red()),
        vhNote("Statusspezifische E-Mail-Texte:",
               "Für jeden Status kann ein eigener E-Mail-Text hinterlegt werden.", "✉",
               noteColour::pink()),
        vhNote(
            "Sendungsnummer:", "Versandte Geräte erhalten eine Sendungsnummer zur Nachverfolgung.",
            "✈", noteColour::blue()),
        vhNote("Netto / Brutto:", "Preise können netto oder brutto erfasst werden.", "∑",
               noteColour::green()),
        vhNote("Versions Hinweis:", "Korvanto weist auf neue Versionen hin.", "ℹ",
               noteColour::teal())}});
  v.push_back(
      {"1.4.1",
       {vhNote("Sicherheitsverbesserungen:", "Sitzungen werden jetzt sicherer verwaltet.", "⚔",
               noteColour::red()),
        vhNote("Referenz in Aufträgen:", "Aufträge können eine eigene Referenz des Kunden tragen.",
               "№", noteColour::blue()),
        vhNote("Fehlerpreise direkt beim Anlegen:",
               "Beim Anlegen eines Fehlerbilds kann gleich der Preis angegeben werden.", "€",
               noteColour::green()),
        vhNote("Freitextfeld auf Lieferscheinen:",
               "Lieferscheine haben ein freies Textfeld für Hinweise.", "✎", noteColour::amber()),
        vhNote("Fehlerergänzung auf Lieferscheinen:",
               "Auf Lieferscheinen erscheinen auch ergänzte Fehlerbeschreibungen.", "❏",
               noteColour::deepOrange()),
        vhNote("KVA Überprüfungspauschale anpassbar:",
               "Die Pauschale für einen Kostenvoranschlag kann selbst festgelegt werden.", "€",
               noteColour::pink()),
        vhBugfix("Der Lieferschein zeigte bei manchen Aufträgen keine Adresse.")}});
  v.push_back(
      {"1.5.0",
       {vhNote("Wartungen:", "Wiederkehrende Wartungen lassen sich planen und nachverfolgen.", "⚒",
               noteColour::deepOrange()),
        vhNote("Support direkt in der App:",
               "Anfragen an den Support können direkt aus Korvanto gesendet werden.", "☎",
               noteColour::blue())}});
  v.push_back(
      {"1.6.0",
       {vhNote("Rechnungen:", "Korvanto kann jetzt Rechnungen schreiben und verwalten.", "∑",
               noteColour::green()),
        vhNote("Erweiterung Warenwirtschaft:",
               "Teile können aus der Warenwirtschaft in Rechnungen übernommen werden.", "⛁",
               noteColour::deepOrange()),
        vhNote("Verkürzte Seriennummern:",
               "Lange Seriennummern werden in Listen gekürzt angezeigt.", "✂", noteColour::blue()),
        vhNote("Reihenfolge Kioskmodus angepasst:",
               "Der Kioskmodus fragt die Angaben in einer logischeren Reihenfolge ab.", "⇅",
               noteColour::teal()),
        vhBugfix("Ein Fehler beim Anlegen von Kunden ohne E-Mail wurde behoben."),
        vhBugfix("Die Statistik zählte gelöschte Aufträge mit."),
        vhBugfix("Ausdrucke wurden bei langen Texten abgeschnitten.")}});
  v.push_back({"1.6.1",
               {vhNote("Rechnungen aus Aufträgen:",
                       "Aus einem Auftrag lässt sich direkt eine Rechnung erstellen.", "➜",
                       noteColour::green()),
                vhNote("Hinweistexte:", "Viele Schaltflächen erklären ihre Funktion beim Überfahren.",
                       "ℹ", noteColour::blue()),
                vhBugfix("Rechnungsnummern wurden gelegentlich doppelt vergeben."),
                vhBugfix("Die Mehrwertsteuer wurde bei Rabatten falsch berechnet."),
                vhBugfix("Ein Fehler bei der Anzeige bezahlter Rechnungen wurde behoben.")}});
  v.push_back({"1.6.2",
               {vhNote("Logo im Kiosk-Modus:", "Der Kioskmodus zeigt das Logo des Shops.", "✦",
                       noteColour::amber()),
                vhNote("IMEI / SN im Kiosk-Modus:",
                       "Kunden können IMEI oder Seriennummer im Kioskmodus angeben.", "№",
                       noteColour::blue()),
                vhNote("Stammkunden im Kiosk-Modus:",
                       "Stammkunden werden im Kioskmodus wiedererkannt.", "☺", noteColour::pink()),
                vhBugfix("Der Kioskmodus übernahm Telefonnummern nicht vollständig.")}});
  v.push_back({"1.6.3",
               {vhNote("Anpassungen Kiosk-Modus:", "Der Kioskmodus wurde optisch überarbeitet.", "☺",
                       noteColour::amber()),
                vhNote("QR-Code Scanner (Mobil):",
                       "Auf mobilen Geräten können QR-Codes mit der Kamera gescannt werden.", "▦",
                       noteColour::teal()),
                vhNote("PDF-Stile:", "Für Ausdrucke stehen verschiedene Stile zur Auswahl.", "❏",
                       noteColour::deepPurple()),
                vhNote("IMEI / SN umschaltbar:",
                       "Die Anzeige von IMEI und Seriennummer kann abgeschaltet werden.", "◐",
                       noteColour::blue()),
                vhNote("Brutto / Netto KVA:",
                       "Kostenvoranschläge können netto oder brutto erstellt werden.", "∑",
                       noteColour::green()),
                vhBugfix("Der Scanner öffnete manche Aufträge nicht."),
                vhBugfix("PDF-Dateien wurden in der falschen Größe gespeichert.")}});
  // Six notes are followed by six fixes, which puts this among the longest entries of the table,
  // while others have just one note. Whatever lays out a version has to cope with both ends of
  // that range.
  v.push_back(
      {"1.7.0",
       {vhNote("Umgestaltung Shop-Einstellungen:",
               "Die Shop-Einstellungen wurden übersichtlicher gestaltet.", "⚙", noteColour::teal()),
        vhNote("Zuordnen von Aufträgen:", "Aufträge können einem Mitarbeiter zugeordnet werden.",
               "☛", noteColour::blue()),
        vhNote("Projizierter Umsatz:", "Das Dashboard schätzt den Umsatz der offenen Aufträge.",
               "∑", noteColour::green()),
        vhNote(
            "KVA Hinweis:", "Offene Kostenvoranschläge werden in der Auftragsliste hervorgehoben.",
            "⚠", noteColour::amber()),
        vhNote("Website:", "Korvanto hat eine neue Website mit Anleitungen.", "⌂",
               noteColour::deepPurple()),
        vhNote("Kunden-App:", "Kunden können den Stand ihrer Reparatur in einer App verfolgen.",
               "✆", noteColour::pink()),
        vhBugfix("Der Status eines Auftrags sprang nach dem Speichern zurück."),
        vhBugfix("Die Filialauswahl zeigte gelöschte Filialen."),
        vhBugfix("Ein Fehler beim Export von Rechnungen wurde behoben."),
        vhBugfix("Benachrichtigungen wurden doppelt versendet."),
        vhBugfix("Die Suche ignorierte Groß- und Kleinschreibung nicht."),
        vhBugfix("Ein Absturz beim Öffnen leerer Aufträge wurde behoben.")}});
  v.push_back(
      {"1.7.1",
       {vhNote("Rechnungen aus mehreren Aufträgen:",
               "Mehrere Aufträge eines Kunden können in einer Rechnung abgerechnet werden.", "⊞",
               noteColour::green()),
        vhNote("Seriennummern in Rechnungspositionen:",
               "Rechnungspositionen können die Seriennummer des Geräts enthalten.", "№",
               noteColour::blue()),
        vhNote("Firmen auf Etiketten:", "Etiketten zeigen den Firmennamen des Kunden.", "♜",
               noteColour::teal()),
        vhNote("Lieferdatum:", "Rechnungen tragen ein Lieferdatum.", "✈", noteColour::deepOrange()),
        vhBugfix("Rabatte wurden in Rechnungen falsch gerundet."),
        vhBugfix("Etiketten wurden bei kleinen Druckern abgeschnitten."),
        vhBugfix("Ein Fehler beim Speichern von Kunden ohne Anschrift wurde behoben.")}});
  v.push_back({"1.7.2",
               {vhNote("Umsatzprojektion aufgespalten:",
                       "Der projizierte Umsatz wird nach Reparaturen und Verkäufen getrennt.", "∑",
                       noteColour::green()),
                vhNote("Auftragsnummern in Rechnungspositionen:",
                       "Rechnungspositionen nennen die Nummer des zugehörigen Auftrags.", "№",
                       noteColour::blue())}});
  v.push_back(
      {"1.7.3",
       {vhNote("Kunden Kategorien:", "Kunden können in Kategorien eingeteilt werden.", "❖",
               noteColour::deepPurple()),
        vhNote("Lexware Office Rechnungen als Entwurf:",
               "Rechnungen können als Entwurf an die Buchhaltung übergeben werden.", "✎",
               noteColour::teal()),
        vhNote("Bilder zur Historie:", "Zu Einträgen der Historie lassen sich Bilder hinzufügen.",
               "✿", noteColour::pink()),
        vhNote("Verbindungsübersicht:", "Eine Übersicht zeigt alle verbundenen Dienste.", "⚭",
               noteColour::blue()),
        vhBugfix("Die Übergabe an die Buchhaltung scheiterte bei Umlauten.")}});
  // Even a single note needs its own pair of braces: the outer pair builds the Version and the
  // inner pair the list of its notes.
  v.push_back(
      {"1.7.4", {vhBugfix("Ein Fehler beim Anmelden mit gespeicherter Sitzung wurde behoben.")}});
  v.push_back(
      {"1.7.5",
       {vhNote("Hinweis in Mails:", "E-Mails an Kunden können einen eigenen Hinweis enthalten.",
               "✉", noteColour::pink()),
        vhNote("Customer App im Web:", "Die Kunden App ist jetzt auch im Browser erreichbar.", "⌂",
               noteColour::blue()),
        vhBugfix("Bilder der Historie wurden nicht immer geladen."),
        vhBugfix("Ein Fehler bei der Anzeige von Kategorien wurde behoben.")}});
  v.push_back({"1.8.0",
               {vhNote("Automatische Statusbenachrichtigung:",
                       "Kunden können bei jedem Statuswechsel automatisch benachrichtigt werden.",
                       "✉", noteColour::pink()),
                vhNote("Bilder auf Historienausdrucken:",
                       "Der Ausdruck der Historie enthält die hinzugefügten Bilder.", "✿",
                       noteColour::amber()),
                vhBugfix("Der Ausdruck der Historie war bei vielen Einträgen unvollständig."),
                vhBugfix("Ein Fehler beim Versand von E-Mails mit Anhang wurde behoben.")}});
  v.push_back(
      {"1.8.1",
       {vhNote("SMTP Test:", "Die eigenen Maileinstellungen lassen sich mit einer Testmail prüfen.",
               "✔", noteColour::green()),
        vhNote("SMTP ohne SSL:", "Auch Mailserver ohne SSL können genutzt werden.", "✉",
               noteColour::blue()),
        vhBugfix("Der Mailversand meldete Fehler als Erfolg."),
        vhBugfix("Lange Betreffzeilen wurden abgeschnitten."),
        vhBugfix("Ein Fehler beim Speichern der Maileinstellungen wurde behoben.")}});
  v.push_back({"1.8.2",
               {vhBugfix("Die Auftragsliste lud nach dem Filtern nicht neu."),
                vhBugfix("Ein Fehler bei der Anzeige von Preisen wurde behoben."),
                vhBugfix("Das Unterschriftenpad verlor gelegentlich die Verbindung.")}});
  v.push_back(
      {"1.8.3",
       {vhNote("PIN als mögliches Pflichtfeld:",
               "Die Geräte-PIN kann als Pflichtfeld festgelegt werden.", "✱", noteColour::red())}});
  v.push_back(
      {"1.8.4", {vhBugfix("Ein Fehler beim Drucken von Kostenvoranschlägen wurde behoben.")}});
  v.push_back(
      {"1.8.5", {vhBugfix("Ein Fehler beim Öffnen von Aufträgen per Code wurde behoben.")}});
  // The first entry with a third part, the warning that follows the closing brace of the notes. It
  // belongs to the version as a whole and not to a single note. The major number has no effect on
  // the table: this entry simply follows 1.8.5 and has position 28.
  v.push_back(
      {"2.0.0",
       {vhNote("Stabilitätsverbesserungen:",
               "Korvanto wurde an vielen Stellen grundlegend überarbeitet und läuft stabiler.", "⚓",
               noteColour::teal()),
        vhNote("Designänderungen:", "Viele Seiten haben ein aufgeräumteres Aussehen erhalten.", "✦",
               noteColour::pink()),
        vhNote("KVA mit Optionen:",
               "Kostenvoranschläge können mehrere Optionen zur Auswahl enthalten.", "⊞",
               noteColour::green()),
        vhNote("IMEI / Seriennummer als Barcode auf dem Auftrag:",
               "Der Auftrag zeigt IMEI oder Seriennummer als scannbaren Barcode.", "▥",
               noteColour::blue()),
        vhNote("Gerät in Positionsname:", "Rechnungspositionen nennen das reparierte Gerät.", "✎",
               noteColour::amber()),
        vhNote("Kiosk-Modus überarbeitet:", "Der Kioskmodus wurde vollständig neu gestaltet.", "☺",
               noteColour::deepPurple()),
        vhNote("Markenlogos:", "Geräte zeigen das Logo ihres Herstellers.", "✪",
               noteColour::deepOrange()),
        vhNote("Startzeiten verbessert:", "Korvanto startet deutlich schneller.", "⚡",
               noteColour::amber()),
        vhNote("Voraussichtlicher Reparaturpreis:",
               "Beim Anlegen wird ein voraussichtlicher Preis vorgeschlagen.", "€",
               noteColour::green()),
        vhNote("Auftragsabwicklung auswählen:",
               "Für jeden Auftrag kann gewählt werden, wie er abgewickelt wird.", "☛",
               noteColour::lightBlue()),
        vhNote("Modus für reduzierte Farben:",
               "Ein ruhiger Modus zeigt Schaltflächen und Karten in Grau.", "◐",
               noteColour::blue()),
        vhNote("Hochladen von Lieferscheinen:",
               "Lieferscheine von Lieferanten können hochgeladen werden.", "⇧", noteColour::red())},
       vhWarningA()});
  // From here on fixes go through vhFixed with a title of their own, but keep the same symbol and
  // colour as the earlier ones. The warning switches to the second wording, which 2.0.2 to 2.0.5
  // repeat. Each version carries its own copy because the table has no way to inherit a warning
  // from the entry before.
  v.push_back({"2.0.1",
               {vhFixed("Fehler im Kiosk-Modus:",
                        "Ein Fehler, durch den der Kioskmodus keine Aufträge anlegte, wurde "
                        "behoben."),
                vhFixed("Fehler auf iOS Geräten:",
                        "Auf iOS Geräten wurden manche Seiten nicht vollständig angezeigt.")},
               vhWarningB()});
  v.push_back({"2.0.2",
               {vhFixed("Fehler bei der Codeeingabe:",
                        "Codes im Codefeld öffneten nicht immer den richtigen Auftrag.")},
               vhWarningB()});
  v.push_back({"2.0.3",
               {vhFixed("Fehler bei der Bezahlung von Rechnungen:",
                        "Teilzahlungen wurden nicht korrekt verbucht.")},
               vhWarningB()});
  v.push_back({"2.0.4",
               {vhFixed("Fehler beim Anlegen von Kunden im Kiosk-Modus:",
                        "Kunden aus dem Kioskmodus wurden ohne Telefonnummer gespeichert.")},
               vhWarningB()});
  // The last version with the warning. The title of the fix is the same as in 2.0.3, which causes
  // no clash because nothing looks notes up by title.
  v.push_back({"2.0.5",
               {vhFixed("Fehler bei der Bezahlung von Rechnungen:",
                        "Bezahlte Rechnungen wurden weiterhin als offen angezeigt.")},
               vhWarningB()});
  // Leaving out the third part is all it takes to end the warning, and the versions from here to
  // the end of the table have none. A later version that needs one must pass it explicitly.
  v.push_back({"2.0.6",
               {vhNote("Untergruppen für Geräte",
                       "Geräte können in Untergruppen wie Modellreihen sortiert werden.", "☷",
                       noteColour::deepPurple()),
                vhFixed("Fehler beim Auswählen von Kunden u.Ä.:",
                        "Die Auswahl aus Suchfeldern wurde manchmal nicht übernommen.")}});
  v.push_back({"2.0.7",
               {vhFixed("Fehler beim Umstieg auf kleinere Version:",
                        "Nach dem Wechsel auf eine ältere Version wurden Daten nicht geladen.")}});
  v.push_back(
      {"2.0.8",
       {vhNote("Rechnungen erneut per Mail versenden:",
               "Eine Rechnung kann erneut an den Kunden gesendet werden.", "✉", noteColour::pink()),
        vhFixed("Fehler beim Importieren von CSV-Dateien:",
                "CSV-Dateien mit Semikolon wurden nicht erkannt.")}});
  v.push_back({"2.0.9",
               {vhFixed("Fehler bei der Anzeige von Steuern:",
                        "Steuersätze wurden in der Teileliste falsch angezeigt.")}});
  // The newest entry, at position 38, the last of 39. It comes after 2.0.9 because the order is
  // the one written here; sorting the strings would put "2.0.10" before "2.0.2" and break paging.
  // Two notes call vhDrawn directly, since their symbols aren't the one for fixes, and so they
  // bring their own colours.
  v.push_back(
      {"2.0.10",
       {vhDrawn("Negative Optionskosten:",
                "Optionen in Kostenvoranschlägen können jetzt einen negativen Preis haben.",
                NoteSymbol::minusOne, noteColour::pinkAccent()),
        vhDrawn("BCC für E-Mails:",
                "Unter Allgemeine Einstellungen > E-Mail-Einstellungen kann jetzt eine "
                "E-Mail-Adresse festgelegt werden, an die eine Kopie jeder E-Mail gesendet wird.",
                NoteSymbol::send, noteColour::amber()),
        vhFixed("Fehler beim Ändern des Passworts:",
                "Ein Fehler, bei dem die Passwörter für Mitarbeiter nicht geändert werden konnten, "
                "wurde behoben."),
        vhFixed("Fehler beim Bearbeiten von Geräten:",
                "Ein Fehler, bei dem Geräte nicht korrekt bearbeitet werden konnten, wurde "
                "behoben.")}});
  // Returning the local vector by name lets it be moved or built in place, so the finished table
  // isn't copied on its way to versionInfos().
  return v;
}

}  // namespace

// Hands out the one shared table by const reference. The reference stays valid until static
// objects are destroyed at program end, and the vector isn't changed after it is built, so
// positions and references to entries remain good for as long as the program runs.
const std::vector<Version>& versionInfos() {
  // A function-local static is built on the first call, and the language guarantees that this
  // happens once even when several threads call at the same time. The strings and colours are thus
  // created when first needed and not before main(), where the order against other static objects
  // would be uncertain.
  static const std::vector<Version> table = vhBuildVersionInfos();
  // Callers should bind the result to a reference, as versionIndex() does; storing it in a plain
  // vector would copy every version with all its notes.
  return table;
}

// Returns the position of a version in versionInfos(), or -1 if the table doesn't have it. The
// strings must match exactly: "2.0.10" gives 38, while "2.0" or "v2.0.10" gives -1. Nothing is
// rounded to a neighbouring version, so the caller has to handle -1 before using the result as an
// index.
int versionIndex(const std::string& version) {
  // If nobody has asked for the history yet, this call builds it, so the first lookup costs more
  // than later ones.
  const auto& table = versionInfos();
  // Searches from the oldest entry and stops at the first match, so a version string entered twice
  // would always lead to the earlier entry. A linear search is enough for a few dozen entries, and
  // the position is far below the limit of int, so the cast loses nothing.
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].version == version) return static_cast<int>(i);
  // An empty string also ends up here, because no entry has an empty version. Turned into an
  // unsigned index, -1 would become a huge number far outside the vector.
  return -1;
}

}  // namespace korvanto
