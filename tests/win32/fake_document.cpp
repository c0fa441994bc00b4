/*
 * Answers a request for a browser window's document with COM objects whose method tables are
 * filled at run time. answerHtmlGetObject() creates one PageObjects for each request and passes
 * its document to LresultFromObject. From the document a client reaches the window and the script
 * object, whose "eval" calls the page's function and returns the text as a BSTR. Document, window
 * and script object are parts of one PageObjects and share its reference count, so holding one of
 * them keeps the others alive. The slot numbers come from C constants, because the tables are
 * filled by position and not by C++ inheritance.
 */
#include "fake_document.h"

#include <dispex.h>
#include <mshtml.h>
#include <oleacc.h>

#include <vector>

extern "C" {
// A const at namespace scope is private to its C++ source unless declared extern, and C linkage
// makes the names match the C definitions.
extern const int fakeDocumentScriptSlot;
extern const int fakeDocumentUrlSlot;
extern const int fakeDocumentParentWindowSlot;
extern const int fakeDocumentSlots;
extern const int fakeWindowDocumentSlot;
extern const int fakeWindowSlots;
}

namespace tavlin::bridge::fake {

namespace {

// A positive id, since 0 and negative DISPIDs have reserved meanings in Automation.
constexpr DISPID kEvalId = 1;

struct PageObjects;

// An interface whose method table is built by place (fake_document_slots.c).
struct SlotInterface {
    // Must stay the first member: a COM interface pointer points at the place where the method
    // table's address is stored.
    const void *const *table;
    // The way from an interface pointer back to the shared objects and their count.
    PageObjects *objects;
};

// The length is passed on, so embedded null characters survive. The caller owns the new BSTR.
BSTR bstrOf(std::u16string_view text)
{
    return SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.data()), static_cast<UINT>(text.size()));
}

// The window's script object: "eval" by IDispatchEx (and by plain IDispatch).
class WindowScript final : public IDispatchEx {
public:
    // The script object is a part of PageObjects, so it keeps a plain reference; a counted one
    // would keep the pair alive for good.
    explicit WindowScript(PageObjects &objects)
        : m_objects(objects)
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids) override
    {
        // Further names would be those of named arguments, which "eval" does not have here.
        if (count != 1)
            return DISP_E_UNKNOWNNAME;
        return GetDispID(names[0], 0, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS *params, VARIANT *result,
                                     EXCEPINFO *exception, UINT *) override
    {
        return InvokeEx(id, lcid, flags, params, result, exception, nullptr);
    }

    HRESULT STDMETHODCALLTYPE GetDispID(BSTR name, DWORD, DISPID *id) override
    {
        // The comparison is case-sensitive, and the lookup flags are ignored.
        if (!name || std::wstring_view(name) != L"eval")
            return DISP_E_UNKNOWNNAME;
        *id = kEvalId;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS *params, VARIANT *result, EXCEPINFO *,
                                       IServiceProvider *) override;
    HRESULT STDMETHODCALLTYPE DeleteMemberByName(BSTR, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteMemberByDispID(DISPID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMemberProperties(DISPID, DWORD, DWORD *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMemberName(DISPID, BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNextDispID(DWORD, DISPID, DISPID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNameSpaceParent(IUnknown **) override { return E_NOTIMPL; }

private:
    PageObjects &m_objects;
};

// One page's document and window, alive while any of their interfaces is held.
struct PageObjects {
    explicit PageObjects(std::shared_ptr<FakePage> p);

    ULONG addRef() { return ++refs; }
    ULONG release()
    {
        // The count is copied first, because after the delete the member no longer exists.
        const ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }

    // The first reference belongs to the creator, which gives it up in answerHtmlGetObject().
    ULONG refs = 1;
    std::shared_ptr<FakePage> page;
    SlotInterface document;
    SlotInterface window;
    WindowScript script{*this};
};

template <class T>
HRESULT handOut(T *object, void **out)
{
    *out = object;
    // COM expects a reference on every interface handed out; the receiver releases it.
    object->objects->addRef();
    return S_OK;
}

HRESULT windowQueryInterface(PageObjects &o, REFIID iid, void **out)
{
    // The window answers IUnknown with the script object whichever of its two interfaces is asked,
    // so comparing IUnknown pointers shows one and the same object. IDispatch leads there too,
    // which makes "eval" reachable from the window.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IDispatchEx)) {
        *out = static_cast<IDispatchEx *>(&o.script);
        o.addRef();
        return S_OK;
    }
    // IHTMLWindow2 derives from IHTMLFramesCollection2, so one table serves both.
    if (iid == IID_IHTMLWindow2 || iid == IID_IHTMLFramesCollection2)
        return handOut(&o.window, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE WindowScript::QueryInterface(REFIID iid, void **out)
{
    return windowQueryInterface(m_objects, iid, out);
}

ULONG STDMETHODCALLTYPE WindowScript::AddRef()
{
    return m_objects.addRef();
}

ULONG STDMETHODCALLTYPE WindowScript::Release()
{
    return m_objects.release();
}

HRESULT STDMETHODCALLTYPE WindowScript::InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                                                 EXCEPINFO *, IServiceProvider *)
{
    if (id != kEvalId)
        return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_METHOD) || !params || params->cArgs < 1)
        return DISP_E_BADPARAMCOUNT;
    // DISPPARAMS holds the arguments in reverse, so the first one is the last entry: index 0 for
    // one argument, index 2 for three.
    const VARIANT &argument = params->rgvarg[params->cArgs - 1];
    if (argument.vt != VT_BSTR)
        return DISP_E_TYPEMISMATCH;
    // The length comes from the BSTR itself and not from a terminator.
    const std::u16string script(reinterpret_cast<const char16_t *>(argument.bstrVal), SysStringLen(argument.bstrVal));
    // A page without an eval function behaves like one on which each script fails.
    const std::optional<std::u16string> answer = m_objects.page->eval ? m_objects.page->eval(script) : std::nullopt;
    if (!answer)
        return DISP_E_EXCEPTION; // a script error: nothing comes back
    // A caller may pass no place for the result; the script has been run all the same.
    if (result) {
        VariantInit(result);
        result->vt = VT_BSTR;
        result->bstrVal = bstrOf(*answer);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE notImplemented()
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE documentQueryInterface(SlotInterface *self, REFIID iid, void **out)
{
    // Each of these interfaces is a leading part of IHTMLDocument2, so the same pointer and table
    // serve all four.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLDocument || iid == IID_IHTMLDocument2)
        return handOut(self, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE windowSlotQueryInterface(SlotInterface *self, REFIID iid, void **out)
{
    return windowQueryInterface(*self->objects, iid, out);
}

ULONG STDMETHODCALLTYPE slotAddRef(SlotInterface *self)
{
    return self->objects->addRef();
}

ULONG STDMETHODCALLTYPE slotRelease(SlotInterface *self)
{
    return self->objects->release();
}

HRESULT STDMETHODCALLTYPE documentScript(SlotInterface *self, IDispatch **out)
{
    *out = &self->objects->script;
    self->objects->addRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE documentUrl(SlotInterface *self, BSTR *out)
{
    *out = bstrOf(self->objects->page->url);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE documentParentWindow(SlotInterface *self, IHTMLWindow2 **out)
{
    return handOut(&self->objects->window, reinterpret_cast<void **>(out));
}

HRESULT STDMETHODCALLTYPE windowDocument(SlotInterface *self, IHTMLDocument2 **out)
{
    return handOut(&self->objects->document, reinterpret_cast<void **>(out));
}

// Turns functions of different signatures into one pointer type, so that they fit into one table.
template <class F>
const void *entry(F f)
{
    return reinterpret_cast<const void *>(f);
}

// A method table of `size` places, "not implemented" wherever `filled` puts nothing.
std::vector<const void *> table(int size, const void *queryInterface,
                                std::initializer_list<std::pair<int, const void *>> filled)
{
    std::vector<const void *> t(static_cast<std::size_t>(size), entry(notImplemented));
    // The first three places of every COM table are QueryInterface, AddRef and Release.
    t[0] = queryInterface;
    t[1] = entry(slotAddRef);
    t[2] = entry(slotRelease);
    for (const auto &[slot, f] : filled)
        t[static_cast<std::size_t>(slot)] = f;
    return t;
}

const void *const *documentTable()
{
    // Built at the first call and kept until the program ends, since the objects hold a bare
    // pointer into the vector. It must not be resized afterwards.
    static const std::vector<const void *> t = table(fakeDocumentSlots, entry(documentQueryInterface),
                                                     {{fakeDocumentScriptSlot, entry(documentScript)},
                                                      {fakeDocumentUrlSlot, entry(documentUrl)},
                                                      {fakeDocumentParentWindowSlot, entry(documentParentWindow)}});
    return t.data();
}

const void *const *windowTable()
{
    static const std::vector<const void *> t =
        table(fakeWindowSlots, entry(windowSlotQueryInterface), {{fakeWindowDocumentSlot, entry(windowDocument)}});
    return t.data();
}

PageObjects::PageObjects(std::shared_ptr<FakePage> p)
    : page(std::move(p))
    , document{documentTable(), this}
    , window{windowTable(), this}
{
}

} // namespace

LRESULT answerHtmlGetObject(const std::shared_ptr<FakePage> &page, WPARAM wParam)
{
    // The new object starts with a count of 1. LresultFromObject takes the references it needs,
    // and the release below drops the creator's own; if nothing else holds one, the object is
    // deleted there.
    auto *objects = new PageObjects(page);
    const LRESULT answer = LresultFromObject(IID_IHTMLDocument, wParam, reinterpret_cast<IUnknown *>(&objects->document));
    objects->release();
    return answer;
}

} // namespace tavlin::bridge::fake
