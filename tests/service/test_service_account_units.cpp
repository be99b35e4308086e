// The pieces of joining mailboxes that need no running server: sealing secrets, the key
// file beside the database, and the lifetime of pending provider sign-ins.
#include "auth/sealing_key.h"
#include "db/database.h"
#include "mail/accounts.h"
#include "mail/oauth_consent.h"
#include "util/sealed_box.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

using namespace tarnwick::service;

namespace {

// A fixed 32-byte key shared by the sealing tests; the wrong-key check below uses one that differs
// from it in every byte, and a five-byte key is refused outright.
const std::string kKey(32, '\x5a');

// Full path of name inside the temporary directory, as a std::string for the service calls.
std::string path(const QTemporaryDir& dir, const char* name) {
    return dir.filePath(name).toStdString();
}

void writeFile(const std::string& file, const std::string& bytes, mode_t mode) {
    // The unnamed ofstream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before chmod runs.
    std::ofstream(file, std::ios::binary) << bytes;
    // Setting the mode after writing makes the permission bits exactly mode, whatever the umask
    // let the file be created with.
    chmod(file.c_str(), mode);
}

} // namespace

// Each private slot is a test function that QTest runs in declaration order; a slot ending in
// _data supplies the rows for the slot of the same name.
class ServiceAccountUnits : public QObject {
    Q_OBJECT

private slots:
    void sealedSecretsOpenOnlyAsSealed();
    void sealingKeyFile();
    void unsafeKeyFilesAreRefused_data();
    void unsafeKeyFilesAreRefused();
    void consentsExpireAndAreKeptFew();
};

void ServiceAccountUnits::sealedSecretsOpenOnlyAsSealed() {
    // The secret has leading and trailing blanks and non-ASCII text, so the round trip must keep
    // every byte, not a trimmed or re-encoded form.
    const std::string secret = " pass wörd 密码 ";
    const std::string sealed = sealSecret(kKey, secret, "mailbox 7");
    // value_or("") turns a failed open into an empty string, which cannot equal the non-empty
    // secret.
    QCOMPARE(openSecret(kKey, sealed, "mailbox 7").value_or(""), secret);
    // No stretch of the plaintext may appear in the sealed bytes.
    QVERIFY(sealed.find("pass") == std::string::npos);
    // A fresh nonce each time: equal passwords do not look equal at rest.
    QVERIFY(sealSecret(kKey, secret, "mailbox 7") != sealed);

    // The context string is bound into the seal, so a value copied from one row will not open
    // under another row's context.
    QVERIFY(!openSecret(kKey, sealed, "mailbox 8")); // copied to another row
    QVERIFY(!openSecret(std::string(32, '\x5b'), sealed, "mailbox 7"));
    // Flips the lowest bit of each byte in turn; a single-bit change anywhere in the sealed value
    // must stop it opening, and QVERIFY2 reports the failing offset.
    for (std::size_t at = 0; at < sealed.size(); ++at) {
        std::string changed = sealed;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        QVERIFY2(!openSecret(kKey, changed, "mailbox 7"), qPrintable(QString::number(at)));
    }
    // Dropping one byte from the end must also fail.
    QVERIFY(!openSecret(kKey, sealed.substr(0, sealed.size() - 1), "mailbox 7"));
    QVERIFY(!openSecret(kKey, "", "mailbox 7"));
    // A key of the wrong length throws std::invalid_argument instead of sealing anything.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, sealSecret("short", secret, "mailbox 7"));
}

void ServiceAccountUnits::sealingKeyFile() {
    QTemporaryDir dir;
    const std::string database = path(dir, "service.db");
    // The key path is the database path with ".key" appended, e.g. ".../service.db" becomes
    // ".../service.db.key".
    const std::string file = sealingKeyPath(database);
    QCOMPARE(file, database + ".key");
    // The mode is the file's own, not whatever the process's umask lets through.
    const mode_t oldMask = umask(0);
    const std::string key = loadOrCreateSealingKey(file);
    // The old mask is restored at once so later tests run under the usual umask.
    umask(oldMask);
    QCOMPARE(key.size(), std::size_t(32));
    QVERIFY(key != std::string(32, '\0'));
    struct stat info {};
    QCOMPARE(stat(file.c_str(), &info), 0);
    // Masking with 0777 keeps only the permission bits; 0600 means read and write for the owner
    // and nothing for group or others.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    // A second call finds the file and returns the same bytes rather than making a new key.
    QCOMPARE(loadOrCreateSealingKey(file), key);
    // Nothing is left of the temporary file it was written to.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"service.db.key"});
}

// Each row names one kind of unsafe key file; the test builds it and expects a refusal.
void ServiceAccountUnits::unsafeKeyFilesAreRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("readable by the group") << "group";
    QTest::newRow("readable by others") << "others";
    QTest::newRow("too short") << "short";
    QTest::newRow("a link to a key") << "link";
    QTest::newRow("a folder") << "folder";
}

// Whatever kind is built, loadOrCreateSealingKey must throw SealingKeyError rather than use the
// file or write a new key over it.
void ServiceAccountUnits::unsafeKeyFilesAreRefused() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const std::string file = path(dir, "service.db.key");
    if (kind == "group") {
        writeFile(file, kKey, 0640);
    } else if (kind == "others") {
        writeFile(file, kKey, 0604);
    } else if (kind == "short") {
        // Half the key length, with a safe mode, so only the length can cause the refusal.
        writeFile(file, kKey.substr(0, 16), 0600);
    } else if (kind == "link") {
        // The link target holds a valid key with a safe mode, so only the symlink itself at the
        // key path can cause the refusal.
        writeFile(path(dir, "elsewhere.key"), kKey, 0600);
        QCOMPARE(symlink(path(dir, "elsewhere.key").c_str(), file.c_str()), 0);
    } else {
        // A directory at the key path; mkdir returns true only if it was created.
        QVERIFY(QDir(dir.path()).mkdir("service.db.key"));
    }
    QVERIFY_THROWS_EXCEPTION(SealingKeyError, loadOrCreateSealingKey(file));
}

void ServiceAccountUnits::consentsExpireAndAreKeptFew() {
    QTemporaryDir dir;
    Database db(path(dir, "service.db"));
    // Every call below works inside this one transaction.
    Transaction tx(db);
    // createUser returns the new user's id, which the consent records must carry.
    const std::int64_t user = createUser(tx, "ann@tarnwick.test", "not-a-real-hash", "Ann");
    const std::int64_t gmail =
        createMailbox(tx, user, NewMailbox{"google", "ann@gmail.com", "Gmail", "", "", false, ""});
    const OAuthProvider& google = *findOAuthProvider("google");
    // A fixed clock value passed to every call, in the same unit as kConsentLifetimeMs, so expiry
    // is checked at exact instants.
    const std::int64_t t0 = 1'700'000'000'000;

    // The hint differs in letter case from the mailbox's stored address and still picks that
    // mailbox, so the match ignores case.
    const std::string state = startConsent(tx, user, google, "Ann@Gmail.com", t0);
    QCOMPARE(state.size(), std::size_t(64));
    // One unit before the lifetime ends the consent is found; at exactly the lifetime it is gone,
    // so a consent lives while now is less than start plus kConsentLifetimeMs.
    const auto found = findConsent(tx, state, t0 + kConsentLifetimeMs - 1);
    QVERIFY(found);
    QCOMPARE(found->userId, user);
    // accountEmail is the user's own account address, not the hinted mailbox address.
    QCOMPARE(QString::fromStdString(found->accountEmail), QString("ann@tarnwick.test"));
    QCOMPARE(found->renewing.value_or(0), gmail); // the hint names her mailbox
    QVERIFY(!findConsent(tx, state, t0 + kConsentLifetimeMs));

    // A hint that names no mailbox of hers, or of that provider, joins a new one.
    QVERIFY(
        !findConsent(tx, startConsent(tx, user, google, "ann@other.example", t0), t0)->renewing);
    QVERIFY(
        !findConsent(
             tx, startConsent(tx, user, *findOAuthProvider("microsoft"), "ann@gmail.com", t0), t0)
             ->renewing);

    // Starting over and over keeps only the newest ten pending.
    std::vector<std::string> states;
    // Twelve consents at the increasing times t0 + 1000 to t0 + 1011; all of them are checked at
    // t0 + 2000.
    for (int i = 0; i < 12; ++i) {
        states.push_back(startConsent(tx, user, google, "", t0 + 1000 + i));
    }
    // The second-oldest is gone while the third-oldest and the newest remain: of these twelve only
    // the last ten are kept.
    QVERIFY(!findConsent(tx, states[1], t0 + 2000));
    QVERIFY(findConsent(tx, states[2], t0 + 2000));
    QVERIFY(findConsent(tx, states[11], t0 + 2000));
}

// Generates main() with a QCoreApplication; the .moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(ServiceAccountUnits)
#include "test_service_account_units.moc"
