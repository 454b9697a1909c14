// SPDX-License-Identifier: GPL-3.0-or-later
// Command targets and message maps: a class lists, between
// BEGIN_MESSAGE_MAP and END_MESSAGE_MAP, which member handles which control
// notification; lookups walk from the class's map to its bases' maps.
#pragma once

#include "WinDefs.h"

class CCmdTarget;
typedef void (CCmdTarget::*AFX_PMSG)();

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND, or 0 at the end of a map
  UINT nCode;     // notification code
  UINT nID;       // control id
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;
  // Runs the handler mapped to this control and notification; FALSE when
  // none is mapped.
  virtual BOOL OnCmdMsg(UINT nID, int nCode);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                      \
 protected:                                        \
  static const AFX_MSGMAP* GetThisMessageMap();    \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                   \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                              \
    typedef theClass ThisClass;                                                  \
    typedef baseClass TheBaseClass;                                              \
    static const AFX_MSGMAP_ENTRY messageEntries[] = {
#define END_MESSAGE_MAP()                                                      \
  {0, 0, 0, nullptr}                                                           \
  }                                                                            \
  ;                                                                            \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]}; \
  return &messageMap;                                                          \
  }

#define TW_ON_NOTIFY_CODE(code, id, memberFxn) \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<AFX_PMSG>(&ThisClass::memberFxn)},

#define ON_COMMAND(id, memberFxn) TW_ON_NOTIFY_CODE(BN_CLICKED, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) TW_ON_NOTIFY_CODE(BN_CLICKED, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) TW_ON_NOTIFY_CODE(CBN_SELCHANGE, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) TW_ON_NOTIFY_CODE(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) TW_ON_NOTIFY_CODE(LBN_DBLCLK, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) TW_ON_NOTIFY_CODE(EN_CHANGE, id, memberFxn)
