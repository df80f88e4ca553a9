#pragma once
// Checks of MusicXML documents the tests share: well-formedness of the text
// and the order of children MusicXML 1.1 prescribes.
#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace musicxmltest {

// Empty when every element of the document stands where the partwise
// format's content models allow; otherwise what is out of place.
std::string CheckElementOrder(const tinyxml2::XMLDocument& document);

}  // namespace musicxmltest
