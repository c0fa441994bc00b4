/*
 * Decodes a branch notice, writes it back and prints it for diagnostics.
 */
#include "records/people/notice.h"

#include "records/diagnostic_text.h"

namespace tavlin {

Expected<Notice> Notice::fromJson(json::Element element)
{
    json::ObjectReader r(element, "Notice");
    Notice n;
    n.idnotice = r.integer("idnotice");
    // Kept as an integer rather than a bool, so toJson sends back the same number that was read.
    n.showPopup = r.integer("show_popup");
    n.title = r.text("title");
    n.content = r.text("content");
    n.regdate = r.textOrEmpty("regdate");
    n.idstaff = r.integer("idstaff");
    n.name = r.textOrEmpty("name");
    return r.finish(std::move(n));
}

json::JsonOut Notice::toJson() const
{
    json::JsonOut o;
    // Written even when it is 0, the value of a notice that is yet to be added.
    o["idnotice"] = idnotice;
    o["show_popup"] = showPopup;
    o["title"] = title;
    o["content"] = content;
    o["regdate"] = regdate;
    o["idstaff"] = idstaff;
    o["name"] = name;
    return o;
}

std::string Notice::toString() const
{
    return diag::line("Notice, idnotice:", idnotice, ", show_popup:", showPopup, ", title:", title,
                      ", content:", content, ", regdate:", regdate, ", idstaff:", idstaff,
                      ", name:", name);
}

} // namespace tavlin
