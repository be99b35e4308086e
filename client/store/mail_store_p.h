#pragma once

// The store's internals that tests observe. Only tests include this file.
#include "client/store/mail_store.h"

namespace tarnwick {

struct StoreInternals {
    static Chain& syncChain(MailStore& store) { return store.m_chains.syncChain; }
    static Chain& draftUploads(MailStore& store) { return store.m_chains.draftUploads; }
    static int pendingSyncs(const MailStore& store) { return store.m_chains.pendingSyncs; }
    static const std::shared_ptr<CacheFlush>& cacheFlush(const MailStore& store) {
        return store.m_cacheWriter.cacheFlush;
    }
    static int cacheWritesBegun(const MailStore& store) { return store.m_cacheWriter.writesBegun; }
};

} // namespace tarnwick
