/*
 * Reads SQL cells, held as optional text, as numbers: a null cell gives zero, and so does text
 * that does not parse.
 */
#include "server/src/storage/database.h"

#include <charconv>

namespace zubd {

std::int64_t SqlRow::integer(std::size_t i) const
{
    const auto &cell = m_cells.at(i);
    if (!cell)
        return 0;
    std::int64_t v = 0;
    const auto *begin = cell->data();
    // When the text is not a number, from_chars leaves v at 0, so a cell such as "f" reads as 0.
    std::from_chars(begin, begin + cell->size(), v);
    // PostgreSQL spells booleans 't'/'f' if one ever reaches here.
    if (!cell->empty() && (*cell)[0] == 't')
        return 1;
    return v;
}

double SqlRow::real(std::size_t i) const
{
    const auto &cell = m_cells.at(i);
    if (!cell || cell->empty())
        return 0.0;
    try {
        return std::stod(*cell);
    } catch (const std::exception &) {
        return 0.0;
    }
}

} // namespace zubd
