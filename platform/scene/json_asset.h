#pragma once
// Reading a JSON asset. A parser refuses what it cannot use by calling `refuse` with the
// reason; `parseJsonAsset` hands it the document and turns a refusal, or any JSON error, into
// nullptr with the reason in *error, so that nothing escapes a loader.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace pf {

struct AssetRefusal {
    std::string text;
};

[[noreturn]] inline void refuse(std::string text) {
    throw AssetRefusal{std::move(text)};
}

template <class Result, class Parse>
Result parseJsonAsset(std::string_view text, std::string* error, Parse&& parse) {
    try {
        nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        if (doc.is_discarded()) refuse("not valid JSON");
        return parse(doc);
    } catch (const AssetRefusal& r) {
        if (error) *error = r.text;
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = e.what();
    }
    return nullptr;
}

}  // namespace pf
