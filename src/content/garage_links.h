#pragma once

#include <string>

#include "garage/menu_types.h"

namespace content {

/// Reads the addresses of the garage's RATE, MORE, PRIVACY and SHARE controls from `text` (the
/// contents of assets/links.json, named `fileName` in messages): an object of up to four texts
/// "rate", "more", "privacy" and "share", each empty or a web address (http:// or https://).
/// A file that cannot be used gives no addresses and says why in `error`.
garage::MenuLinks ReadGarageLinks(const std::string& text, const std::string& fileName,
                                  std::string* error);
/// The links of assets/links.json; none (and one warning) when the file is missing or wrong.
garage::MenuLinks LoadGarageLinks();

}  // namespace content
