#pragma once

#include "client/base/record.h"

#include <QString>

#include <exception>

namespace tarnwick {

// A failure whose sentence is meant for the user as it stands.
class AccountError : public std::exception {
public:
    explicit AccountError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    QString toString() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The service may no longer change mail in this mailbox; the user must allow it again.
class ReconnectNeeded : public std::exception {
public:
    explicit ReconnectNeeded(Record mailbox)
        : m_mailbox(std::move(mailbox)), m_utf8(toString().toUtf8()) {}
    const Record& mailbox() const { return m_mailbox; }
    QString toString() const;
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    Record m_mailbox;
    QByteArray m_utf8;
};

// No usable answer: the network failed, the request timed out, or the connection dropped.
// Callers replace it with their own sentence.
class RequestFailed : public std::exception {
public:
    enum class Reason { Network, TimedOut, Cancelled };
    explicit RequestFailed(Reason reason) : m_reason(reason) {}
    Reason reason() const { return m_reason; }
    const char* what() const noexcept override;

private:
    Reason m_reason;
};

} // namespace tarnwick
