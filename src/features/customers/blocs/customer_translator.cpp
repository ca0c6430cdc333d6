#include "features/customers/blocs/customer_translator.h"

#include <array>
#include <map>

namespace korvanto {
namespace {

using TranslatorRow = std::array<const char*, 4>;

const std::map<QString, TranslatorRow>& translatorTable() {
  static const std::map<QString, TranslatorRow> table{
      {"anrede", {"Anrede", "Form of address", "saludo", "Selamlama"}},
      {"anrede auswählen",
       {"Anrede auswählen", "Select form of address", "Seleccionar saludo", "Selamlamayi seçin"}},
      {"titel", {"Titel", "Title", "título", "Unvan"}},
      {"vorname", {"Vorname", "Firstname", "el nombre", "İlk adi"}},
      {"nachname", {"Nachname", "Lastname", "apellido", "soy adi"}},
      {"firma", {"Firma", "Company", "compañía", "şirket"}},
      {"straße und hausnummer",
       {"Straße und Hausnummer", "Street and housenumber", "Calle y número de casa",
        "Sokak ve ev numarasi"}},
      {"postleitzahl", {"Postleitzahl", "Postal code", "Código Postal", "Posta Kodu"}},
      {"stadt", {"Stadt", "City", "Ciudad", "Şehir"}},
      {"e-mail-adresse",
       {"E-Mail-Adresse", "E-mail address", "dirección de correo electrónico", "e-posta adresi"}},
      {"mobilnummer",
       {"Mobilnummer", "Mobile number", "Número de teléfono móvil", "cep telefonu numarasi"}},
      {"telefonnummer",
       {"Telefonnummer", "Telephone number", "Número de teléfono", "telefon numarasi"}},
      {"kunde speichern",
       {"Kunde speichern", "Save customer", "guardar cliente", "müşteriyi kaydet"}},
      {"persönliche daten",
       {"Persönliche Daten", "Personal Data", "Información personal", "Kişisel veri"}},
      {"alle benötigten felder ausfüllen",
       {"Alle benötigten Felder ausfüllen", "Fill all required Fields",
        "Complete todos los campos requeridos", "Gerekli tüm alanlari doldurun"}},
      {"fehler", {"Fehler", "Error", "error", "hata"}},
      {"gespeichert", {"Gespeichert", "Saved", "guardado", "Kaydedildi"}},
  };
  return table;
}

}  // namespace

QString CustomerTranslator::getTranslation(const QString& label, Language language) {
  const auto& table = translatorTable();
  const auto it = table.find(label.toLower());
  if (it == table.end()) return label;
  return QString::fromUtf8(it->second[static_cast<std::size_t>(language)]);
}

}  // namespace korvanto
