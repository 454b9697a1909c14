// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageMap.h"

// Finds the handler for a control notification by walking message maps from the object's own class
// towards its bases; this root map is empty, and its null base getter ends the walk.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY none[] = {{0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &none[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage != 0; ++e) {
      if (e->nMessage == WM_COMMAND && e->nID == nID && e->nCode == static_cast<UINT>(nCode)) {
        (this->*(e->pfn))();
        // The first match wins, so a derived class's entry hides a base's for the same id and
        // code.
        return TRUE;
      }
    }
  }
  return FALSE;
}
