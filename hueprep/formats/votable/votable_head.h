#pragma once
// Whether a text is a VOTable, by its first bytes: XML whose root element
// is VOTABLE, after what may come before it (a byte-order mark, the XML
// declaration, comments, processing instructions, a document type).
#include <string_view>

namespace hueprep::votable {

enum class head_verdict { votable, other, more };

// What `head` says (`whole`: all of the text): a VOTable, something else,
// or it ends before it can tell.
head_verdict judge_head(std::string_view head, bool whole);

}  // namespace hueprep::votable
