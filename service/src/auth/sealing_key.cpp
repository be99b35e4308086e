/*
 * Provides the key that seals stored secrets, kept in a file of its own. loadOrCreateSealingKey
 * opens the file; when it does not exist, createKeyFile writes fresh random bytes under a unique
 * temporary name and hard-links that name into place, and the loop opens the file again.
 * readKeyFile checks type, owner, permissions and size before reading. FileHandle closes each
 * descriptor when its scope ends, whether it returns or throws.
 */
#include "auth/sealing_key.h"

#include "util/crypto_util.h"
#include "util/sealed_box.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwick::service {

namespace {

constexpr mode_t kOwnerOnly = 0600;

class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// "key" gives ".", "/key" gives "/", "/data/mail.db.key" gives "/data/mail.db".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The rename of a new key must survive a crash, or sealed passwords would be lost with it.
void syncFolder(const std::string& path) {
    FileHandle folder(open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened is skipped without error.
    if (folder.get() >= 0) {
        fsync(folder.get());
    }
}

void createKeyFile(const std::string& path) {
    // Eight random bytes in hex make the name unique, so two services creating at once never write
    // the same temporary file.
    const std::string temporary = path + ".new-" + toHex(randomBytes(8));
    {
        FileHandle file(open(temporary.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnly));
        if (file.get() < 0) {
            throw SealingKeyError("the key file cannot be created");
        }
        const std::string key = randomBytes(kSealingKeyBytes);
        // A short write counts as failure; the inner block closes the file before it is linked.
        const bool written =
            write(file.get(), key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
            fsync(file.get()) == 0;
        if (!written) {
            unlink(temporary.c_str());
            throw SealingKeyError("the key file cannot be written");
        }
    }
    // link() fails when another process made the key first; then its key is the one.
    const bool linked = link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST;
    unlink(temporary.c_str());
    if (!linked) {
        throw SealingKeyError("the key file cannot be put in place");
    }
    syncFolder(path);
}

std::string readKeyFile(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        throw SealingKeyError("the key file is not a plain file of this user");
    }
    // Any read, write or execute bit for group or others is refused.
    if ((info.st_mode & 077) != 0) {
        throw SealingKeyError("the key file may be read by others; allow only its owner (0600)");
    }
    if (info.st_size != static_cast<off_t>(kSealingKeyBytes)) {
        throw SealingKeyError("the key file does not hold a key");
    }
    std::string key(kSealingKeyBytes, '\0');
    if (read(fd, key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
        throw SealingKeyError("the key file cannot be read");
    }
    return key;
}

} // namespace

std::string sealingKeyPath(const std::string& databaseFile) {
    return databaseFile + ".key";
}

std::string loadOrCreateSealingKey(const std::string& path) {
    // First pass: open fails with ENOENT, the key is created; second pass opens and reads it. A
    // file still missing after the second create ends at the throw below.
    for (int attempt = 0; attempt < 2; ++attempt) {
        FileHandle file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (file.get() >= 0) {
            return readKeyFile(file.get());
        }
        if (errno != ENOENT) {
            throw SealingKeyError("the key file cannot be opened");
        }
        createKeyFile(path);
    }
    throw SealingKeyError("the key file cannot be opened");
}

} // namespace tarnwick::service
