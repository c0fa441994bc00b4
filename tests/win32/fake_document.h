#pragma once
// A browser page for the fake targets' browser windows, handed to the bridge the way a real
// browser window hands out its document: WM_HTML_GETOBJECT answered with LresultFromObject
// of a document object. The objects implement just what the bridge calls (the document's
// script object and URL, its parent window, the window's document and its "eval" by
// IDispatchEx); every other method answers "not implemented". They live in the fake's
// single-threaded apartment and are reached from the bridge through the system's proxies.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin::bridge::fake {

struct FakePage {
    std::u16string url;
    // The answer to an evaluated script; nothing = the script failed.
    std::function<std::optional<std::u16string>(std::u16string_view script)> eval;
};

// The answer to WM_HTML_GETOBJECT for a window showing `page`.
LRESULT answerHtmlGetObject(const std::shared_ptr<FakePage> &page, WPARAM wParam);

} // namespace tavlin::bridge::fake
