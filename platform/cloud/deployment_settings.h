#pragma once

// Settings supplied at deployment: where the store lives, the support address and
// the UPI payee. Read from zorvanta.ini beside the program, else from the user's
// config folder; ZORVANTA_STORE, ZORVANTA_SUPPORT_EMAIL and ZORVANTA_UPI_PAYEE
// override the file. With nothing set the store is a file in the user's data folder.
// Lines starting with ';' or '#' are comments, and so is a ';' after white space in a value.
// The store may instead be a PostgreSQL server, named by a URI without a password
// (path=postgresql://zorvanta_app@db.example.com/zorvanta?sslmode=verify-full).
//
//   [store]
//   path=/srv/zorvanta/zorvanta.db
//   [support]
//   email=help@example.com
//   [payments]
//   upi_payee=zorvanta@upi

#include <filesystem>
#include <string>

namespace cloud {

struct DeploymentSettings {
    std::filesystem::path storePath;  // a file, or a postgresql:// URI
    std::string supportEmail;
    std::string upiPayee;
    std::filesystem::path sessionFile;   // the signed-in account's token, mode 0600
    std::filesystem::path settingsFile;  // the file that was read, empty when none
};

// $XDG_DATA_HOME/zorvanta/zorvanta.db (~/.local/share/zorvanta/zorvanta.db).
std::filesystem::path defaultStorePath();
// $XDG_CONFIG_HOME/zorvanta (~/.config/zorvanta).
std::filesystem::path userConfigFolder();

DeploymentSettings loadDeploymentSettings(const std::filesystem::path& programDir);

}  // namespace cloud
