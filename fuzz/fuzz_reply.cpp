// Reads any bytes as a reply of the service, the way the client reads every reply: the first
// byte picks the status and the Content-Type, the rest is the body.
#include "client/service/errors.h"
#include "client/service/reply.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"
#include "client/store/reconnect_needed.h"
#include "fuzz/fuzz_input.h"

#include <QCoreApplication>

using namespace tarnwick;

namespace {

const int kStatuses[] = {200, 200, 400, 401, 404, 409, 413, 500, 502, 503};
const char* const kContentTypes[] = {"application/json", "application/json; charset=utf-8",
                                     "text/html; charset=iso-8859-1", "", "text/plain; charset=x"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    Reply reply;
    reply.status = kStatuses[data[0] % std::size(kStatuses)];
    reply.contentType = kContentTypes[(data[0] / 16) % std::size(kContentTypes)];
    reply.body = fuzzing::bytesOf(data + 1, size - 1);
    decodeBody(reply);
    if (std::optional<Record> map = jsonMap(reply))
        errorText(*map, QStringLiteral("fallback"));
    try {
        MailboxApi::json(reply);
    } catch (const AccountError&) {
    }
    static MailStore store;
    Record mailbox;
    mailbox.setInteger("id", 7);
    store.boxes = {mailbox};
    try {
        LiveFolders::liveJson(store, reply, 7);
    } catch (const std::exception&) {
        // A refusal or a reconnect request: both are answers, not faults.
    }
    return 0;
}
