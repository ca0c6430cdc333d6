#pragma once
// Search texts to query filters. These live beside the repository frame because the
// filters are backend query texts.
#include <string>
#include <vector>

namespace korvanto {

// One filter per blank-separated word; a word's attributes are joined by or. Only
// the first quoted phrase stays one word (an unclosed quote runs to the end), and a
// ";" in a word stands for a blank. Empty words give filters too; the search read
// drops them.
std::vector<std::string> generateFilters(const std::vector<std::string>& attributes, const std::string& searchText);

// The catalogue lists' word rule: a whole number matches "index" or the name, any
// other word the name only. Quotes have no meaning.
std::vector<std::string> catalogueFilters(const std::string& searchText);

}  // namespace korvanto
