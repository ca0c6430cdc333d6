// Provisioning of the embedded backend or, with --endpoint, of a shop server: the shop,
// its team, its owner and the shared databases; on a server also the server functions.
// Passwords are read from the terminal without echo or from the file named by
// KORVANTO_ADMIN_PASSWORD_FILE, the server's API key from a file: never from the command
// line.
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "core/config.h"
#include "core/store_context.h"
#include "functions/server_functions.h"
#include "functions/shop_provisioning.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "remote_commands.h"

using namespace korvanto;
using backend::BackendException;
using backend::EmbeddedBackend;

namespace {

constexpr int kFailure = 1;
constexpr int kUsage = 2;
constexpr int kNoShop = 3;
constexpr int kShopExists = 4;

struct Failure {
  std::string text;
  int code = kFailure;
};

const char* kUsageText =
    "Aufruf: korvanto-admin [--data-dir ORDNER] BEFEHL [OPTIONEN]\n"
    "Befehle:\n"
    "  init --shop-name NAME --owner-email EMAIL [--owner-name NAME]\n"
    "        legt Shop, Team, Inhaber (Rolle admin) und alle Datenbanken an\n"
    "  add-user --email EMAIL [--name NAME] [--admin]\n"
    "        legt ein Konto im Team des Shops an\n"
    "  reset-password --email EMAIL\n"
    "        setzt ein neues Passwort und beendet alle Sitzungen des Kontos\n"
    "  status\n"
    "        Rückgabewert 0, wenn ein Shop besteht, 3, wenn keiner besteht\n"
    "Mit einem Server (SERVER = --endpoint URL --project ID --api-key-file DATEI\n"
    "                  [--ca-file DATEI]):\n"
    "  init SERVER --shop-name NAME --owner-email EMAIL [--owner-name NAME]\n"
    "        legt fehlende Datenbanken, Sammlungen, Felder, Indizes, Speicher, Team und\n"
    "        Inhaber an; ein zweiter Aufruf ändert nichts\n"
    "  status SERVER\n"
    "  deploy-functions SERVER [--server-key-file DATEI] [--variable NAME=DATEI ...]\n"
    "        [--source ORDNER]\n"
    "        lädt die Serverfunktionen hoch; Variablen werden aus Dateien gesetzt\n"
    "Das Passwort wird im Terminal ohne Anzeige abgefragt oder aus der Datei gelesen,\n"
    "die KORVANTO_ADMIN_PASSWORD_FILE nennt. http:// nur zu diesem Rechner.\n";

std::string readPasswordFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Failure{"Passwortdatei kann nicht gelesen werden: " + path};
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string askHidden(const char* prompt) {
  std::cerr << prompt << std::flush;
  termios old{};
  tcgetattr(STDIN_FILENO, &old);
  termios quiet = old;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  std::string line;
  std::getline(std::cin, line);
  tcsetattr(STDIN_FILENO, TCSANOW, &old);
  std::cerr << "\n";
  return line;
}

std::string password() {
  std::string pw;
  if (const char* file = std::getenv("KORVANTO_ADMIN_PASSWORD_FILE"); file && *file) {
    pw = readPasswordFile(file);
  } else {
    if (!isatty(STDIN_FILENO))
      throw Failure{
          "Kein Passwort: KORVANTO_ADMIN_PASSWORD_FILE setzen oder im Terminal aufrufen."};
    pw = askHidden("Passwort: ");
    if (askHidden("Passwort wiederholen: ") != pw)
      throw Failure{"Die Passwörter stimmen nicht überein."};
  }
  if (pw.size() < 8) throw Failure{"Das Passwort muss mindestens 8 Zeichen lang sein."};
  return pw;
}

using provisioning::plausibleEmail;

// The shop's store document, if there is one.
// Saves a program ended in the middle of are put right, as the program does at its start:
// the storage places and parts they held are free again.
void finishInterruptedSaves(const std::shared_ptr<EmbeddedBackend>& server, const Json& store) {
  registerServerFunctions();
  StoreContext::set(store.value("storeSpecificDatabase", std::string()),
                    store.value("$id", std::string()));
  const int finished = AppwriteJobRepository(server).finishInterruptedSaves();
  StoreContext::clear();
  if (finished > 0)
    std::cout << "Abgebrochene Speichervorgänge abgeschlossen: " << finished << "\n";
}

std::optional<Json> currentStore(EmbeddedBackend& server) {
  return provisioning::existingShop(server);
}

// The shared steps' objections in the words of the command line.
[[noreturn]] void rethrowForCommandLine(const provisioning::SetupError& e) {
  using provisioning::SetupProblem;
  switch (e.problem()) {
    case SetupProblem::shopExists:
      throw Failure{e.what(), kShopExists};
    case SetupProblem::missingShopName:
      throw Failure{"Bitte den Shopnamen mit --shop-name angeben.", kUsage};
    case SetupProblem::invalidEmail:
      throw Failure{"Bitte eine gültige E-Mail-Adresse mit --owner-email angeben.", kUsage};
    default:
      throw Failure{e.what()};
  }
}

int init(EmbeddedBackend& server, const std::map<std::string, std::string>& opt) {
  provisioning::ShopSetup setup;
  setup.shopName = opt.count("shop-name") ? opt.at("shop-name") : "";
  setup.ownerEmail = opt.count("owner-email") ? opt.at("owner-email") : "";
  setup.ownerName = opt.count("owner-name") ? opt.at("owner-name") : "Inhaber";
  try {
    provisioning::checkShopSetup(server, setup);
    setup.password = password();  // before anything is written
    provisioning::provisionShop(server, setup);
  } catch (const provisioning::SetupError& e) {
    rethrowForCommandLine(e);
  }
  std::cout << "Shop \"" << setup.shopName << "\" angelegt. Inhaber: " << setup.ownerEmail << "\n";
  return 0;
}

std::string teamOfShop(EmbeddedBackend& server) {
  auto store = currentStore(server);
  if (!store)
    throw Failure{"Es besteht noch kein Shop. Zuerst \"korvanto-admin init\" aufrufen.", kNoShop};
  return store->value("teamID", std::string());
}

int addUser(EmbeddedBackend& server, const std::map<std::string, std::string>& opt) {
  std::string team = teamOfShop(server);
  std::string email = opt.count("email") ? opt.at("email") : "";
  if (!plausibleEmail(email))
    throw Failure{"Bitte eine gültige E-Mail-Adresse mit --email angeben.", kUsage};
  if (server.findUserByEmail(email))
    throw Failure{"Ein Konto mit dieser E-Mail-Adresse besteht bereits."};
  std::string pw = password();
  std::string id = server.createUser(email, pw, opt.count("name") ? opt.at("name") : email);
  server.addMembership(
      team, id,
      opt.count("admin") ? std::vector<std::string>{"admin"} : std::vector<std::string>{});
  std::cout << "Konto " << email << " angelegt.\n";
  return 0;
}

int resetPassword(EmbeddedBackend& server, const std::map<std::string, std::string>& opt) {
  std::string email = opt.count("email") ? opt.at("email") : "";
  auto id = server.findUserByEmail(email);
  if (!id) throw Failure{"Kein Konto mit der E-Mail-Adresse \"" + email + "\"."};
  server.updatePassword(*id, password());
  std::cout << "Passwort von " << email << " geändert.\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string dataDir, command;
  std::map<std::string, std::string> opt;
  std::vector<std::pair<std::string, std::string>> variables;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsageText;
      return 0;
    }
    if (a.rfind("--", 0) == 0) {
      std::string key = a.substr(2);
      if (key == "admin") {
        opt[key] = "1";
        continue;
      }
      if (key == "password") {
        std::cerr << "Passwörter werden nicht auf der Befehlszeile angenommen.\n";
        return kUsage;
      }
      // Whatever stands on the command line is visible to every user of the machine.
      if (key == "api-key" || key.rfind("api-key=", 0) == 0) {
        std::cerr << "Der API-Schlüssel wird nicht auf der Befehlszeile angenommen: "
                     "--api-key-file DATEI angeben.\n";
        return kUsage;
      }
      if (i + 1 >= argc) {
        std::cerr << "Wert fehlt für " << a << "\n";
        return kUsage;
      }
      if (key == "variable") {
        const std::string v = argv[++i];
        const auto eq = v.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == v.size()) {
          std::cerr << "--variable erwartet NAME=DATEI\n";
          return kUsage;
        }
        variables.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        continue;
      }
      (key == "data-dir" ? dataDir : opt[key]) = argv[++i];
    } else if (command.empty()) {
      command = a;
    } else {
      std::cerr << "Unbekanntes Argument: " << a << "\n" << kUsageText;
      return kUsage;
    }
  }
  try {
    if (opt.count("endpoint")) {
      if (!dataDir.empty()) throw Failure{"--data-dir und --endpoint schließen sich aus.", kUsage};
      return admin::runRemote(command, admin::RemoteOptions{opt, variables, &password});
    }
    auto server =
        EmbeddedBackend::open(dataDir.empty() ? config::dataDir() : dataDir, {false})->elevated();
    if (command == "init") return init(*server, opt);
    if (command == "add-user") return addUser(*server, opt);
    if (command == "reset-password") return resetPassword(*server, opt);
    if (command == "status") {
      auto store = currentStore(*server);
      std::cout << (store ? "Shop vorhanden: " + store->value("storeName", std::string())
                          : std::string("Kein Shop"))
                << "\n";
      if (store) finishInterruptedSaves(server, *store);
      return store ? 0 : kNoShop;
    }
    std::cerr << (command.empty() ? "Kein Befehl angegeben.\n"
                                  : "Unbekannter Befehl: " + command + "\n")
              << kUsageText;
    return kUsage;
  } catch (const Failure& f) {
    std::cerr << "Fehler: " << f.text << "\n";
    return f.code;
  } catch (const admin::AdminFailure& f) {
    std::cerr << "Fehler: " << f.text << "\n";
    return f.code;
  } catch (const BackendException& e) {
    std::cerr << "Fehler: " << e.message() << " (" << e.code() << ")\n";
    return kFailure;
  } catch (const std::exception& e) {
    std::cerr << "Fehler: " << e.what() << "\n";
    return kFailure;
  }
}
