#pragma once
// Search texts to query filters. These live beside the repository frame because the
// filters are backend query texts.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvanto {

// One filter per blank-separated word; a word's attributes are joined by or. Only
// the first quoted phrase stays one word (an unclosed quote runs to the end), and a
// ";" in a word stands for a blank. Empty words give filters too; the search read
// drops them.
std::vector<std::string> generateFilters(const std::vector<std::string>& attributes,
                                         const std::string& searchText);

// The catalogue lists' word rule: a whole number matches "index" or the name, any
// other word the name only. Quotes have no meaning.
std::vector<std::string> catalogueFilters(const std::string& searchText);

// The plain word rule shared by the catalogue-like searches: the text trimmed and
// split at every single blank, each piece trimmed; make gets the word and its value
// when it reads as a whole number, and returns the word's filter.
std::vector<std::string> wordFilters(
    const std::string& searchText,
    const std::function<std::string(const std::string& word, std::optional<long long> number)>&
        make);

}  // namespace korvanto
