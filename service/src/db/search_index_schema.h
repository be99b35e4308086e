#pragma once

namespace tarnwick::service {

// Version 2: the full-text index that search in all folders reads. It indexes the texts of
// the messages table in place (no second copy of the mail) by the message's row, and the
// triggers keep it current whenever mail is delivered, changed or deleted, including
// deletions that cascade from a removed mailbox or user. Moves change no text and keep the
// row, so they need nothing here. Diacritics are folded, so "cafe" finds "café".
// messages_newest lets a search walk the user's mail newest first without reading the
// messages themselves, and stop as soon as a page of matches is found.
inline constexpr const char* kSearchIndexSchema = R"SQL(
CREATE VIRTUAL TABLE message_text USING fts5(
    subject, sender, recipients, cc, body,
    content = 'messages', content_rowid = 'row',
    tokenize = 'unicode61 remove_diacritics 2'
);
INSERT INTO message_text (message_text) VALUES ('rebuild');
CREATE INDEX messages_newest ON messages(user_id, received_at, id, mailbox_id);
CREATE TRIGGER message_text_insert AFTER INSERT ON messages BEGIN
    INSERT INTO message_text (rowid, subject, sender, recipients, cc, body)
    VALUES (new.row, new.subject, new.sender, new.recipients, new.cc, new.body);
END;
CREATE TRIGGER message_text_delete AFTER DELETE ON messages BEGIN
    INSERT INTO message_text (message_text, rowid, subject, sender, recipients, cc, body)
    VALUES ('delete', old.row, old.subject, old.sender, old.recipients, old.cc, old.body);
END;
CREATE TRIGGER message_text_update AFTER UPDATE OF subject, sender, recipients, cc, body
ON messages BEGIN
    INSERT INTO message_text (message_text, rowid, subject, sender, recipients, cc, body)
    VALUES ('delete', old.row, old.subject, old.sender, old.recipients, old.cc, old.body);
    INSERT INTO message_text (rowid, subject, sender, recipients, cc, body)
    VALUES (new.row, new.subject, new.sender, new.recipients, new.cc, new.body);
END;
PRAGMA user_version = 2;
)SQL";

} // namespace tarnwick::service
