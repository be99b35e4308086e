/*
 * Sets up the demo's six mailboxes and returns them in a fixed order that other demo code indexes
 * by. The user's existing first mailbox is relabelled and becomes Own, followed by the five
 * mailboxes created from the plans below. Each DemoMailbox keeps its database id, role and
 * address, plus the keys of the custom folders added at the end.
 */
#include "demo/demo_mailboxes.h"

#include "mail/accounts.h"

namespace tarnwick::service::demo {

std::vector<DemoMailbox> createDemoMailboxes(Transaction& tx, std::int64_t userId,
                                             const std::string& email) {
    // The local part of the address names the new mailboxes; when there is no '@' the whole
    // address is used.
    const std::string local = email.substr(0, email.find('@'));
    std::vector<DemoMailbox> boxes;

    // The mailbox first by position is taken as the own one and relabelled rather than created.
    auto own =
        tx.query("SELECT id FROM mailboxes WHERE user_id = ? ORDER BY position LIMIT 1", userId);
    own.step();
    const std::int64_t ownId = own.integer(0);
    tx.run("UPDATE mailboxes SET label = 'Tarnwick', grp = 'Personal', "
           "signature = 'Alex Morgan' WHERE id = ?",
           ownId);
    boxes.push_back({ownId, Role::Own, email, {}});

    struct Planned {
        Role role;
        NewMailbox box;
    };
    const std::vector<Planned> plans = {
        {Role::Personal,
         {"google", local + ".home@gmail.example", "Home", "Personal", "Alex", true, ""}},
        // Joined with read and send access only: the service may not change its mail.
        {Role::Work,
         {"microsoft", local + "@contoso.example", "Contoso", "Work",
          "Alex Morgan\nProduct Lead, Contoso", false, ""}},
        {Role::SideProject,
         {"imap", local + "@fastmail.example", "Side project", "Work", "", true, ""}},
        {Role::Shopping, {"google", local + ".shop@gmail.example", "Shopping", "", "", true, ""}},
        {Role::Broken,
         {"imap", local + "@oldisp.example", "Old ISP", "", "", true,
          "The server rejected the password. Update it to keep receiving mail."}},
    };
    // Created in the order of plans, so indexes 1 to 5 follow that order.
    for (const Planned& plan : plans) {
        boxes.push_back({createMailbox(tx, userId, plan.box), plan.role, plan.box.address, {}});
    }
    const auto addFolder = [&tx](DemoMailbox& box, const std::string& key,
                                 const std::string& name) {
        addCustomFolder(tx, box.id, key, name);
        box.customFolders.push_back(key);
    };
    // Indexes 0 to 3 are Own, Personal, Work and SideProject. The key, not the display name, is
    // what folderFor later returns.
    addFolder(boxes[0], "Receipts", "Receipts");
    addFolder(boxes[0], "Travel", "Travel");
    addFolder(boxes[1], "Family", "Family");
    addFolder(boxes[1], "Projects/Garden", "Garden");
    addFolder(boxes[2], "clients", "Clients");
    addFolder(boxes[2], "reports", "Reports");
    addFolder(boxes[3], "Newsletters", "Newsletters");
    return boxes;
}

} // namespace tarnwick::service::demo
