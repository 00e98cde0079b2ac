#pragma once

#include "server/src/storage/schema.h"
#include "server/src/storage/sqlvalue.h"

#include <functional>
#include <string_view>

namespace zubd {

// One open session with the database engine. Statements are written once, with $1…$n
// placeholders, and prepared once per connection.
class Connection
{
public:
    virtual ~Connection() = default;
    virtual SqlRows query(std::string_view sql, const SqlParams &params = {}) = 0;
    // Runs a script of statements without parameters (migrations only).
    virtual void script(std::string_view sql) = 0;
};

// A pool of connections to one database.
class Database
{
public:
    virtual ~Database() = default;

    [[nodiscard]] virtual Engine engine() const = 0;

    // Runs `work` inside one transaction that commits when it returns and rolls back when
    // it throws. Writers go through here.
    virtual void write(const std::function<void(Connection &)> &work) = 0;
    // Runs `work` on a connection for reads only.
    virtual void read(const std::function<void(Connection &)> &work) = 0;

    template<typename F>
    auto writeValue(F &&f)
    {
        decltype(f(std::declval<Connection &>())) out{};
        write([&](Connection &c) {
            out = f(c);
        });
        return out;
    }
    template<typename F>
    auto readValue(F &&f)
    {
        decltype(f(std::declval<Connection &>())) out{};
        read([&](Connection &c) {
            out = f(c);
        });
        return out;
    }
};

} // namespace zubd
