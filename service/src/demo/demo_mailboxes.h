#pragma once

#include "db/database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::service::demo {

// The roles of the demo account's mailboxes; the generator picks mailboxes by role.
enum class Role { Own, Personal, Work, SideProject, Shopping, Broken };

struct DemoMailbox {
    std::int64_t id;
    Role role;
    std::string address;
    std::vector<std::string> customFolders; // folder ids of the mailbox's user folders
};

// Sets up the six mailboxes of the demo account next to its own one and returns them all.
std::vector<DemoMailbox> createDemoMailboxes(Transaction& tx, std::int64_t userId,
                                             const std::string& email);

} // namespace tarnwick::service::demo
