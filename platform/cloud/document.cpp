/*
 * Checks collection names and document ids, and splits "collection/id" text into a DocumentPath,
 * throwing invalid-argument on any text that breaks the segment rules.
 */
#include "document.h"

#include "error.h"

namespace cloud {

void validateSegment(const std::string& segment, const char* what) {
    if (segment.empty()) throw Error(code::kInvalidArgument, std::string("The ") + what + " is empty");
    if (segment.size() > 1500) throw Error(code::kInvalidArgument, std::string("The ") + what + " is longer than 1500 bytes");
    if (segment.find('/') != std::string::npos)
        throw Error(code::kInvalidArgument, std::string("The ") + what + " must not contain '/': " + segment);
    if (segment == "." || segment == "..") throw Error(code::kInvalidArgument, std::string("The ") + what + " cannot be '" + segment + "'");
}

DocumentPath DocumentPath::parse(const std::string& text) {
    // The split is at the first '/', so any later '/' falls into the id and is refused there:
    // "a/b/c" gives collection "a" and id "b/c".
    const auto slash = text.find('/');
    if (slash == std::string::npos) throw Error(code::kInvalidArgument, "A document path has the form collection/id: " + text);
    DocumentPath p{text.substr(0, slash), text.substr(slash + 1)};
    validateSegment(p.collection, "collection name");
    validateSegment(p.id, "document id");
    return p;
}

}  // namespace cloud
