/*
 * Decodes, writes and prints a staff suggestion together with its answer, both kept in one flat
 * record.
 */
#include "records/people/suggestion.h"

#include "records/diagnostic_text.h"

namespace tavlin {

Expected<Suggestion> Suggestion::fromJson(json::Element element)
{
    json::ObjectReader r(element, "Suggestion");
    Suggestion s;
    s.idsuggestion = r.integer("idsuggestion");
    s.idstaff = r.integer("idstaff");
    s.name = r.textOrEmpty("name");
    s.content = r.text("content");
    s.regdate = r.textOrEmpty("regdate");
    // The answering side is read like the asking side: id and text by the plain reads, name and
    // date by the OrEmpty form.
    s.idstaffman = r.integer("idstaffman");
    s.nameman = r.textOrEmpty("nameman");
    s.answer = r.text("answer");
    s.answerdate = r.textOrEmpty("answerdate");
    return r.finish(std::move(s));
}

// Uses the same keys as fromJson, in the same order; a field added to one belongs in the other.
json::JsonOut Suggestion::toJson() const
{
    json::JsonOut o;
    o["idsuggestion"] = idsuggestion;
    o["idstaff"] = idstaff;
    o["name"] = name;
    o["content"] = content;
    o["regdate"] = regdate;
    o["idstaffman"] = idstaffman;
    o["nameman"] = nameman;
    o["answer"] = answer;
    o["answerdate"] = answerdate;
    return o;
}

std::string Suggestion::toString() const
{
    // The suggestion and the answer are printed in full, so the line grows with their length.
    return diag::line("Suggestion, idsuggestion:", idsuggestion, ", idstaff:", idstaff, ", name:", name,
                      ", content:", content, ", regdate:", regdate, ", idstaffman:", idstaffman,
                      ", nameman:", nameman, ", answer:", answer, ", answerdate:", answerdate);
}

} // namespace tavlin
