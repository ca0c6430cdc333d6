#pragma once
// Makes every repository of the program from the one backend client.
#include <functional>
#include <memory>
#include <string>

#include "packages/repositories.h"

namespace korvanto {

namespace backend {
class BackendClient;
}

// Opens an address in the system browser (the accounting service's pages).
using BrowserOpener = std::function<void(const std::string& url)>;

// A browser opener that may be called from any thread: it posts the call to the GUI
// thread and does not wait.
BrowserOpener systemBrowserOpener();

// openUrl: empty = systemBrowserOpener().
Repositories makeRepositories(const std::shared_ptr<backend::BackendClient>& client,
                              BrowserOpener openUrl = {});

}  // namespace korvanto
