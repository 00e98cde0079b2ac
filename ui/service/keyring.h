#pragma once

#include <QString>
#include <functional>

// The system keyring, one entry per key, asynchronous.
class Keyring
{
public:
    enum class Status {
        Ok,
        NotFound, // the keyring answered, but holds no such entry
        Unavailable, // no keyring service to talk to
        Refused, // the keyring answered with an error (locked, denied, …)
    };
    struct Reply
    {
        Status status = Status::Unavailable;
        QString text; // the entry's value when Ok
        QString error; // what the keyring said otherwise
    };
    using Done = std::function<void(const Reply &)>;

    virtual ~Keyring() = default;
    virtual void read(const QString &key, Done done) = 0;
    virtual void write(const QString &key, const QString &value, Done done) = 0;
    virtual void remove(const QString &key, Done done) = 0;
};

// The keyring through QtKeychain (Secret Service, KWallet, …), under one service name.
class QtKeychainKeyring final : public Keyring
{
public:
    explicit QtKeychainKeyring(QString service);
    void read(const QString &key, Done done) override;
    void write(const QString &key, const QString &value, Done done) override;
    void remove(const QString &key, Done done) override;

private:
    QString m_service;
};
