#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace zubd {

// A bound parameter. Booleans travel as integers so that both engines share one schema.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using SqlParams = std::vector<SqlValue>;

// One result row. Both engines hand back cells as text (or null), converted on access.
class SqlRow
{
public:
    explicit SqlRow(std::vector<std::optional<std::string>> cells)
        : m_cells(std::move(cells))
    { }

    [[nodiscard]] bool isNull(std::size_t i) const { return !m_cells.at(i).has_value(); }
    [[nodiscard]] std::string text(std::size_t i) const { return m_cells.at(i).value_or(std::string()); }
    [[nodiscard]] std::optional<std::string> optionalText(std::size_t i) const { return m_cells.at(i); }
    [[nodiscard]] std::int64_t integer(std::size_t i) const;
    [[nodiscard]] double real(std::size_t i) const;
    [[nodiscard]] bool boolean(std::size_t i) const { return integer(i) != 0; }

private:
    std::vector<std::optional<std::string>> m_cells;
};

using SqlRows = std::vector<SqlRow>;

// Thrown by the engines for failures the caller cannot repair (lost connection, full disk,
// schema newer than this binary). The router turns it into a 500 without details.
class StorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A violated constraint: a unique key ("already exists"), or a reference to a record that
// is gone (often deleted by a request that raced this one).
class ConstraintError : public StorageError
{
public:
    enum class Kind { Unique, MissingReference, Other };
    explicit ConstraintError(const std::string &message, Kind kind = Kind::Unique)
        : StorageError(message)
        , m_kind(kind)
    { }
    [[nodiscard]] Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The database could not be reached or stopped answering in time; worth a 503, not a 500.
class UnavailableError : public StorageError
{
public:
    using StorageError::StorageError;
};

} // namespace zubd
