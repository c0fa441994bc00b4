/* Where the methods the bridge calls sit in the browser interfaces' method tables: the fake
   browser document (fake_document.cpp) builds its tables by these places and answers every
   other method with "not implemented". Written in C, where the toolchain's headers describe
   each table as a plain struct. */
#include <windows.h>
#include <mshtml.h>
#include <stddef.h>

#define SLOT(table, method) ((int)(offsetof(table, method) / sizeof(void *)))
#define SIZE(table) ((int)(sizeof(table) / sizeof(void *)))

const int fakeDocumentScriptSlot = SLOT(IHTMLDocumentVtbl, get_Script);
const int fakeDocumentUrlSlot = SLOT(IHTMLDocument2Vtbl, get_URL);
const int fakeDocumentParentWindowSlot = SLOT(IHTMLDocument2Vtbl, get_parentWindow);
const int fakeDocumentSlots = SIZE(IHTMLDocument2Vtbl);
const int fakeWindowDocumentSlot = SLOT(IHTMLWindow2Vtbl, get_document);
const int fakeWindowSlots = SIZE(IHTMLWindow2Vtbl);
