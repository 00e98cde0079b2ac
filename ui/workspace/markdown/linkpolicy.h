#pragma once

#include <QString>

namespace LinkPolicy {

// A link or image address as it may appear in rendered Markdown: kept when it is relative
// (no scheme) or its scheme is http, https, irc, ircs, mailto or xmpp, in any letter case;
// anything else becomes the empty address.
[[nodiscard]] QString filterAddress(const QString &address);
[[nodiscard]] bool isAllowedAddress(const QString &address);
// Whether activating this address should open it outside the window: only absolute
// addresses with an allowed scheme (a relative address has nothing to resolve against).
[[nodiscard]] bool isOpenable(const QString &address);

} // namespace LinkPolicy
