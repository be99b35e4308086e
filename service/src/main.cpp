// tarnwick-service: the bundled mail service. See --help.
#include "app/mail_service.h"
#include "app/options.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <ctime>
#include <iostream>
#include <thread>

namespace {

// Turns SIGINT and SIGTERM into a clean stop. The signals are blocked in every thread and
// collected here, so no handler runs in the middle of other work.
std::thread watchStopSignals(const sigset_t& signals, tarnwick::service::MailService& service,
                             const std::atomic<bool>& finished) {
    return std::thread([&signals, &service, &finished] {
        bool asked = false;
        const timespec pause{0, 100 * 1000 * 1000};
        while (!finished) {
            if (sigtimedwait(&signals, nullptr, &pause) > 0) {
                asked = true;
            }
            // Repeated, because a stop that lands before the server listens has no effect.
            if (asked) {
                service.stop();
            }
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    using namespace tarnwick::service;
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "tarnwick-service: " << parsed.error << "\nTry --help.\n";
        return 2;
    }
    if (parsed.options.showHelp) {
        std::cout << helpText();
        return 0;
    }
    signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    try {
        MailService service(parsed.options);
        std::atomic<bool> finished{false};
        std::thread watcher = watchStopSignals(stopSignals, service, finished);
        const int code = service.run();
        finished = true;
        watcher.join();
        return code;
    } catch (const std::exception& error) {
        std::cerr << "tarnwick-service: " << error.what() << "\n";
        return 1;
    }
}
