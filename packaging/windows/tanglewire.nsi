; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer of Tanglewire VS and Tonalink, one for 32- and 64-bit
; Windows, built on Linux by tools/commands/package.sh:
;   makensis -DVERSION=1.1.0 -DSTAGE=DIR -DOUTFILE=FILE tanglewire.nsi
; STAGE holds win64\ and win32\ (tanglewire-vs.dll, Tonalink.dll each),
; scales.txt and LICENSE.txt.
;
; Every file and every folder the installer makes is written to
; install-record.txt in the install folder as it goes; the uninstaller, and
; an install over an earlier one, remove exactly those (folders only once
; empty), so files of others in the same folders stay.
;
; Silent mode (switches in any order, /D= last as NSIS wants it):
;   /S  /COMPONENTS=vst64,vst32,tonalink64,tonalink32
;   /VST64DIR=DIR /VST32DIR=DIR /HOST64DIR=DIR /HOST32DIR=DIR
;   /LOG=FILE (appends what was done, or why nothing was)  /D=INSTALL-FOLDER
; Exit status 0: installed; 2: refused, with nothing changed; 1: broken off
; after it began (what it installed so far stays registered and removable).

!ifndef VERSION
  !error "makensis needs -DVERSION=, -DSTAGE= and -DOUTFILE="
!endif
!ifndef STAGE
  !error "makensis needs -DSTAGE="
!endif
!ifndef OUTFILE
  !error "makensis needs -DOUTFILE="
!endif

Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma
Name "Tanglewire ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tanglewire"
ShowInstDetails show
ShowUninstDetails show
BrandingText "Tanglewire ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Tanglewire"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Tanglewire ${VERSION} setup (Tanglewire VS and Tonalink)"
VIAddVersionKey /LANG=0 "CompanyName" "tanglewire-audio.example"
VIAddVersionKey /LANG=0 "LegalCopyright" "The Tanglewire developers, GPL-3.0-or-later"

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tanglewire"
!define RECORD "install-record.txt"

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh
!include FileFunc.nsh
!include x64.nsh

Var Vst64Dir
Var Vst32Dir
Var Host64Dir
Var Host32Dir
Var Record       ; handle of the open install record
Var LogFile      ; /LOG=
Var TotalBytes   ; what was installed, for EstimatedSize
Var Refusal      ; why the chosen folders cannot be used, or empty
Var Probe        ; CheckFolder's scratch
Var ProbeParent
Var GivenDir     ; /D= was given

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE ComponentsLeave
!insertmacro MUI_PAGE_COMPONENTS

!macro FolderPage SECTION VAR HEADER TEXT
  !define MUI_PAGE_CUSTOMFUNCTION_PRE FolderPre${SECTION}
  !define MUI_PAGE_CUSTOMFUNCTION_LEAVE FolderLeave${SECTION}
  !define MUI_DIRECTORYPAGE_VARIABLE ${VAR}
  !define MUI_PAGE_HEADER_TEXT "${HEADER}"
  !define MUI_PAGE_HEADER_SUBTEXT "Choose the folder."
  !define MUI_DIRECTORYPAGE_TEXT_TOP "${TEXT}"
  !insertmacro MUI_PAGE_DIRECTORY
!macroend
!insertmacro FolderPage Vst64 $Vst64Dir "Tanglewire VS, 64-bit" \
  "The VST folder of your 64-bit hosts: tanglewire-vs.dll goes there."
!insertmacro FolderPage Vst32 $Vst32Dir "Tanglewire VS, 32-bit" \
  "The VST folder of your 32-bit hosts: tanglewire-vs.dll goes there."
!insertmacro FolderPage Tonalink64 $Host64Dir "Tonalink, 64-bit host" \
  "The folder of the 64-bit tracker host (the one holding its program and Gear): Tonalink.dll and scales.txt go into Gear\Generators below it."
!insertmacro FolderPage Tonalink32 $Host32Dir "Tonalink, 32-bit host" \
  "The folder of the 32-bit tracker host (the one holding its program and Gear): Tonalink.dll and scales.txt go into Gear\Generators below it."
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; ---------------------------------------------------------------- sections

; A file goes in only where no file stays in the way: an earlier one is
; deleted first, so one in use or read-only ends the install with a message
; instead of NSIS's retry box, which would wait even in silent mode.
!macro InstallInto SUBDIR SOURCE NAME
  StrCpy $R0 "${SUBDIR}\${NAME}"
  Delete $R0
  ${If} ${FileExists} $R0
    StrCpy $R9 "could not replace $R0 (in use or read-only)"
    Call Fail
  ${EndIf}
  SetOutPath "${SUBDIR}"
  SetOverwrite try
  File "${SOURCE}"
  ${IfNot} ${FileExists} $R0
    StrCpy $R9 "could not write $R0"
    Call Fail
  ${EndIf}
  Call Recorded
!macroend

Section "-prepare"
  ; Nothing is changed while a file to remove or replace is in use.
  ${Do}
    Call CheckInUse
    ${IfThen} $Refusal == "" ${|} ${ExitDo} ${|}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$Refusal." /SD IDCANCEL IDRETRY again
    StrCpy $R9 $Refusal
    Call Refuse
    again:
  ${Loop}
  Call RemovePrevious
  StrCpy $TotalBytes 0
  StrCpy $R0 $INSTDIR
  Call EnsureDir      ; opens the record once the install folder is there
  ClearErrors
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    StrCpy $R9 "could not write $INSTDIR\uninstall.exe"
    Call Fail
  ${EndIf}
  !insertmacro InstallInto $INSTDIR "${STAGE}\LICENSE.txt" LICENSE.txt
  ; Registered before the components, so a broken-off install can be removed.
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "Tanglewire VS and Tonalink"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "The Tanglewire developers"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
SectionEnd


Section "Tanglewire VS (64-bit)" SecVst64
  StrCpy $R0 $Vst64Dir
  Call EnsureDir
  !insertmacro InstallInto $Vst64Dir "${STAGE}\win64\tanglewire-vs.dll" tanglewire-vs.dll
  WriteRegStr HKLM "${UNINST_KEY}" "Vst64Dir" $Vst64Dir
SectionEnd

Section "Tanglewire VS (32-bit)" SecVst32
  StrCpy $R0 $Vst32Dir
  Call EnsureDir
  !insertmacro InstallInto $Vst32Dir "${STAGE}\win32\tanglewire-vs.dll" tanglewire-vs.dll
  WriteRegStr HKLM "${UNINST_KEY}" "Vst32Dir" $Vst32Dir
SectionEnd

Section /o "Tonalink (64-bit host)" SecTonalink64
  StrCpy $R0 "$Host64Dir\Gear\Generators"
  Call EnsureDir
  !insertmacro InstallInto "$Host64Dir\Gear\Generators" "${STAGE}\win64\Tonalink.dll" Tonalink.dll
  !insertmacro InstallInto "$Host64Dir\Gear\Generators" "${STAGE}\scales.txt" scales.txt
  WriteRegStr HKLM "${UNINST_KEY}" "Host64Dir" $Host64Dir
SectionEnd

Section /o "Tonalink (32-bit host)" SecTonalink32
  StrCpy $R0 "$Host32Dir\Gear\Generators"
  Call EnsureDir
  !insertmacro InstallInto "$Host32Dir\Gear\Generators" "${STAGE}\win32\Tonalink.dll" Tonalink.dll
  !insertmacro InstallInto "$Host32Dir\Gear\Generators" "${STAGE}\scales.txt" scales.txt
  WriteRegStr HKLM "${UNINST_KEY}" "Host32Dir" $Host32Dir
SectionEnd

Section "-finish"
  StrCpy $R0 "$INSTDIR\uninstall.exe"
  Call AddSize
  IntOp $R1 $TotalBytes + 1023
  IntOp $R1 $R1 / 1024
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" $R1
  Call SelectedNames
  WriteRegStr HKLM "${UNINST_KEY}" "Components" $R0
  FileClose $Record
  StrCpy $R9 "installed Tanglewire ${VERSION} ($R0) into $INSTDIR"
  Call Log
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecVst64} "The instrument for 64-bit VST hosts (tanglewire-vs.dll)."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecVst32} "The instrument for 32-bit VST hosts (tanglewire-vs.dll)."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecTonalink64} "The scale control machine for a 64-bit tracker host: Tonalink.dll and scales.txt into its Gear\Generators folder."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecTonalink32} "The scale control machine for a 32-bit tracker host: Tonalink.dll and scales.txt into its Gear\Generators folder."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
  StrCpy $R0 $INSTDIR
  Call un.RemoveRecorded
  ReadRegStr $R1 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $R1 == $INSTDIR
  ${OrIf} $R1 == ""
    DeleteRegKey HKLM "${UNINST_KEY}"
  ${EndIf}
SectionEnd

; ------------------------------------------------------ record and removal

; $R0: a file just installed; written to the record, its size counted.
Function Recorded
  FileWriteUTF16LE $Record "F $R0$\r$\n"
  Call AddSize
FunctionEnd

Function AddSize
  ClearErrors
  FileOpen $R1 $R0 r
  ${IfNot} ${Errors}
    FileSeek $R1 0 END $R2
    FileClose $R1
    IntOp $TotalBytes $TotalBytes + $R2
  ${EndIf}
FunctionEnd

; $R0: a folder to have. The missing ones on the way are made and recorded,
; the outermost first; the record itself is opened in the install folder,
; which is made first.
Function EnsureDir
  StrCpy $R1 $R0
  StrCpy $R2 0
  ${DoUntil} ${FileExists} "$R1\*.*"
    Push $R1
    IntOp $R2 $R2 + 1
    ${GetParent} $R1 $R1
    ${If} $R1 == ""
      ${Break}
    ${EndIf}
  ${Loop}
  ${If} $R2 > 0
    ClearErrors
    CreateDirectory $R0
    ${If} ${Errors}
      StrCpy $R9 "could not make the folder $R0"
      Call Fail
    ${EndIf}
  ${EndIf}
  ${If} $Record == ""
    ClearErrors
    FileOpen $Record "$INSTDIR\${RECORD}" w
    ${If} ${Errors}
      StrCpy $R9 "could not write $INSTDIR\${RECORD}"
      Call Fail
    ${EndIf}
  ${EndIf}
  ${While} $R2 > 0
    Pop $R1
    FileWriteUTF16LE $Record "D $R1$\r$\n"
    IntOp $R2 $R2 - 1
  ${EndWhile}
FunctionEnd

; $R9: why the install broke off after it began (a file in use, a full disk).
Function Fail
  Call Log
  MessageBox MB_ICONSTOP|MB_OK "$R9. What was installed so far is in the list of programs and can be removed there." /SD IDOK
  SetErrorLevel 1
  Quit
FunctionEnd

; $R1: an open record. $R3: the next line's kind ("F " a file, "D " a
; folder), $R4 its path; the error flag at the end.
!macro ReadRecordLineFunction UN
Function ${UN}ReadRecordLine
  ClearErrors
  FileReadUTF16LE $R1 $R2
  ${If} ${Errors}  ; (the test takes the flag down)
    SetErrors
    Return
  ${EndIf}
  ${Do}  ; the line end off
    StrCpy $R3 $R2 1 -1
    ${If} $R3 == "$\r"
    ${OrIf} $R3 == "$\n"
      StrCpy $R2 $R2 -1
    ${Else}
      ${ExitDo}
    ${EndIf}
  ${Loop}
  StrCpy $R3 $R2 2
  StrCpy $R4 $R2 "" 2
FunctionEnd
!macroend
!insertmacro ReadRecordLineFunction ""
!insertmacro ReadRecordLineFunction "un."

; $R0: the folder holding a record. Removes each recorded file, then each
; recorded folder that is empty, the record and the uninstaller. Files the
; user already deleted, and a folder with other files in it, are passed by.
!macro RemoveRecordedFunction UN
Function ${UN}RemoveRecorded
  IfFileExists "$R0\${RECORD}" 0 done
  InitPluginsDir
  CopyFiles /SILENT "$R0\${RECORD}" "$PLUGINSDIR\record.txt"
  StrCpy $R5 1  ; first pass: files; later passes: folders, until none goes
  StrCpy $R6 1
  StrCpy $R7 0  ; passes, bounded: one per level of folders at most
  ${DoWhile} $R6 > 0
    ${IfThen} $R7 >= 64 ${|} ${ExitDo} ${|}
    IntOp $R7 $R7 + 1
    StrCpy $R6 0
    ClearErrors
    FileOpen $R1 "$PLUGINSDIR\record.txt" r
    ${IfThen} ${Errors} ${|} ${Break} ${|}
    ${Do}
      Call ${UN}ReadRecordLine
      ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
      ${If} $R5 == 1
      ${AndIf} $R3 == "F "
        !if "${UN}" == "un."
          Delete /REBOOTOK $R4  ; in use by a running host: gone at the next start
        !else
          Delete $R4  ; CheckInUse found none in use
        !endif
      ${ElseIf} $R5 == 0
      ${AndIf} $R3 == "D "
      ${AndIf} ${FileExists} "$R4\*.*"
        ClearErrors
        RMDir $R4
        ${IfNot} ${Errors}
          IntOp $R6 $R6 + 1
        ${EndIf}
      ${EndIf}
    ${Loop}
    FileClose $R1
    ${If} $R5 == 1
      Delete "$R0\${RECORD}"
      Delete "$R0\uninstall.exe"
      StrCpy $R5 0
      StrCpy $R6 1
    ${EndIf}
  ${Loop}
  Delete "$PLUGINSDIR\record.txt"
  done:
FunctionEnd
!macroend
!insertmacro RemoveRecordedFunction ""
!insertmacro RemoveRecordedFunction "un."

; $R4: a file. $Refusal says so when it is there and could not be deleted:
; read-only, or not to be opened for writing (on Windows: a DLL that a
; running host has loaded).
Function CheckReplaceable
  ${IfNot} ${FileExists} $R4
    Return
  ${EndIf}
  System::Call 'kernel32::GetFileAttributesW(w R4) i .R2'
  IntOp $R2 $R2 & 1  ; FILE_ATTRIBUTE_READONLY
  ${If} $R2 <> 0
    StrCpy $Refusal "$R4 is read-only and cannot be replaced"
    Return
  ${EndIf}
  ClearErrors
  FileOpen $R2 $R4 a
  ${If} ${Errors}
    StrCpy $Refusal "$R4 is in use and cannot be replaced (close the program that has it loaded)"
  ${Else}
    FileClose $R2
  ${EndIf}
FunctionEnd

; $R0: a folder holding a record; $Refusal names the first recorded file
; that cannot be replaced.
Function CheckRecordReplaceable
  ClearErrors
  FileOpen $R1 "$R0\${RECORD}" r
  ${IfThen} ${Errors} ${|} Return ${|}
  ${Do}
    Call ReadRecordLine
    ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
    ${If} $R3 == "F "
      Call CheckReplaceable
      ${IfThen} $Refusal != "" ${|} ${ExitDo} ${|}
    ${EndIf}
  ${Loop}
  FileClose $R1
FunctionEnd

!macro CheckTarget SECTION FILE
  ${If} ${SectionIsSelected} ${SECTION}
    StrCpy $R4 "${FILE}"
    Call CheckReplaceable
    ${IfThen} $Refusal != "" ${|} Return ${|}
  ${EndIf}
!macroend
; $Refusal: empty when every file the install removes or writes can be.
Function CheckInUse
  StrCpy $Refusal ""
  ReadRegStr $R0 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $R0 != ""
    Call CheckRecordReplaceable
    ${IfThen} $Refusal != "" ${|} Return ${|}
  ${EndIf}
  StrCpy $R0 $INSTDIR
  Call CheckRecordReplaceable
  ${IfThen} $Refusal != "" ${|} Return ${|}
  StrCpy $R4 "$INSTDIR\uninstall.exe"
  Call CheckReplaceable
  ${IfThen} $Refusal != "" ${|} Return ${|}
  StrCpy $R4 "$INSTDIR\LICENSE.txt"
  Call CheckReplaceable
  ${IfThen} $Refusal != "" ${|} Return ${|}
  !insertmacro CheckTarget ${SecVst64} "$Vst64Dir\tanglewire-vs.dll"
  !insertmacro CheckTarget ${SecVst32} "$Vst32Dir\tanglewire-vs.dll"
  !insertmacro CheckTarget ${SecTonalink64} "$Host64Dir\Gear\Generators\Tonalink.dll"
  !insertmacro CheckTarget ${SecTonalink64} "$Host64Dir\Gear\Generators\scales.txt"
  !insertmacro CheckTarget ${SecTonalink32} "$Host32Dir\Gear\Generators\Tonalink.dll"
  !insertmacro CheckTarget ${SecTonalink32} "$Host32Dir\Gear\Generators\scales.txt"
FunctionEnd

; An install over an earlier one: what that one recorded goes first.
Function RemovePrevious
  ReadRegStr $R0 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $R0 != ""
    Call RemoveRecorded
    StrCpy $R9 "removed the earlier install in $R0"
    Call Log
  ${EndIf}
  ${If} $R0 != $INSTDIR
    StrCpy $R0 $INSTDIR
    Call RemoveRecorded
  ${EndIf}
FunctionEnd

; ------------------------------------------------- choices and their checks

; $R9: a line for the /LOG= file (and the details list).
Function Log
  DetailPrint $R9
  ${If} $LogFile != ""
    ClearErrors
    FileOpen $R8 $LogFile a
    ${IfNot} ${Errors}
      FileSeek $R8 0 END
      FileWrite $R8 "$R9$\r$\n"
      FileClose $R8
    ${EndIf}
  ${EndIf}
FunctionEnd

; $R9: why a silent install is refused before anything was changed.
Function Refuse
  StrCpy $R9 "refused: $R9"
  Call Log
  MessageBox MB_ICONSTOP|MB_OK "$R9" /SD IDOK
  SetErrorLevel 2
  Quit
FunctionEnd

; $R0: a folder, $R8: what it is for. $Refusal: empty when the folder can be
; made and written, else why not. Writing is tried with a scratch file in
; the folder, or in the nearest folder above it that exists.
Function CheckFolder
  StrCpy $Refusal ""
  ${If} $R0 == ""
    StrCpy $Refusal "no folder for $R8 was given"
    Return
  ${EndIf}
  StrCpy $Probe $R0 2 1
  StrCpy $ProbeParent $R0 2
  ${If} $Probe != ":\"
  ${AndIf} $ProbeParent != "\\"
    StrCpy $Refusal "the folder for $R8, $R0, is not a full path (such as C:\...)"
    Return
  ${EndIf}
  StrCpy $R2 2
  ${Do}
    StrCpy $R1 $R0 1 $R2
    ${IfThen} $R1 == "" ${|} ${ExitDo} ${|}
    ${If} $R1 == ":"
    ${OrIf} $R1 == "*"
    ${OrIf} $R1 == "?"
    ${OrIf} $R1 == '"'
    ${OrIf} $R1 == "<"
    ${OrIf} $R1 == ">"
    ${OrIf} $R1 == "|"
      StrCpy $Refusal "the folder for $R8, $R0, holds '$R1', which no Windows path can"
      Return
    ${EndIf}
    IntOp $R2 $R2 + 1
  ${Loop}
  StrCpy $Probe $R0
  ${DoUntil} ${FileExists} "$Probe\*.*"
    ${If} ${FileExists} $Probe
      StrCpy $Refusal "the folder for $R8, $R0, cannot be made: $Probe is a file"
      Return
    ${EndIf}
    ${GetParent} $Probe $ProbeParent
    ${If} $ProbeParent == ""
    ${OrIf} $ProbeParent == $Probe
      StrCpy $Refusal "the folder for $R8, $R0, is on a drive that does not exist"
      Return
    ${EndIf}
    StrCpy $Probe $ProbeParent
  ${Loop}
  StrCpy $ProbeParent "$Probe\~tanglewire-write-check.tmp"
  StrLen $R1 $Probe
  ${IfThen} $R1 == 2 ${|} StrCpy $Probe "$Probe\" ${|}  ; a drive's root, as shown
  ${If} ${FileExists} $ProbeParent
    Delete $ProbeParent
  ${EndIf}
  ClearErrors
  FileOpen $R1 $ProbeParent w
  ${If} ${Errors}
    StrCpy $Refusal "the folder for $R8, $R0, cannot be written (no permission to write in $Probe)"
    Return
  ${EndIf}
  FileClose $R1
  Delete $ProbeParent
FunctionEnd

!macro CheckIfSelected SECTION VAR WHAT
  ${If} ${SectionIsSelected} ${SECTION}
    StrCpy $R0 ${VAR}
    StrCpy $R8 "${WHAT}"
    Call CheckFolder
    ${If} $Refusal != ""
      Return
    ${EndIf}
  ${EndIf}
!macroend

; $Refusal: empty when the choice of components can be installed here.
Function CheckComponents
  StrCpy $Refusal ""
  ${IfNot} ${SectionIsSelected} ${SecVst64}
  ${AndIfNot} ${SectionIsSelected} ${SecVst32}
  ${AndIfNot} ${SectionIsSelected} ${SecTonalink64}
  ${AndIfNot} ${SectionIsSelected} ${SecTonalink32}
    StrCpy $Refusal "no component is chosen"
    Return
  ${EndIf}
  ${IfNot} ${RunningX64}
    ${If} ${SectionIsSelected} ${SecVst64}
    ${OrIf} ${SectionIsSelected} ${SecTonalink64}
      StrCpy $Refusal "the 64-bit components need 64-bit Windows"
      Return
    ${EndIf}
  ${EndIf}
FunctionEnd

; $Refusal: empty unless two components of one kind share a folder.
Function CheckDistinct
  StrCpy $Refusal ""
  ${If} ${SectionIsSelected} ${SecVst64}
  ${AndIf} ${SectionIsSelected} ${SecVst32}
  ${AndIf} $Vst64Dir == $Vst32Dir
    StrCpy $Refusal "the 64-bit and the 32-bit instrument need two different folders (both are $Vst64Dir)"
    Return
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecTonalink64}
  ${AndIf} ${SectionIsSelected} ${SecTonalink32}
  ${AndIf} $Host64Dir == $Host32Dir
    StrCpy $Refusal "Tonalink 64-bit and 32-bit need two different host folders (both are $Host64Dir)"
  ${EndIf}
FunctionEnd

; $Refusal: empty when every chosen component can go where chosen.
Function CheckChoices
  Call CheckComponents
  ${IfThen} $Refusal != "" ${|} Return ${|}
  Call CheckDistinct
  ${IfThen} $Refusal != "" ${|} Return ${|}
  StrCpy $R0 $INSTDIR
  StrCpy $R8 "the uninstaller and the licence"
  Call CheckFolder
  ${IfThen} $Refusal != "" ${|} Return ${|}
  !insertmacro CheckIfSelected ${SecVst64} $Vst64Dir "the 64-bit instrument"
  !insertmacro CheckIfSelected ${SecVst32} $Vst32Dir "the 32-bit instrument"
  !insertmacro CheckIfSelected ${SecTonalink64} $Host64Dir "Tonalink's 64-bit host"
  !insertmacro CheckIfSelected ${SecTonalink32} $Host32Dir "Tonalink's 32-bit host"
FunctionEnd

; $R0: the chosen components as a /COMPONENTS= list.
Function SelectedNames
  StrCpy $R0 ""
  ${If} ${SectionIsSelected} ${SecVst64}
    StrCpy $R0 "$R0,vst64"
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecVst32}
    StrCpy $R0 "$R0,vst32"
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecTonalink64}
    StrCpy $R0 "$R0,tonalink64"
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecTonalink32}
    StrCpy $R0 "$R0,tonalink32"
  ${EndIf}
  StrCpy $R0 $R0 "" 1
FunctionEnd

; $R0: a /COMPONENTS= list; exactly those are chosen. $Refusal names an
; unknown one.
Function SelectNames
  StrCpy $Refusal ""
  !insertmacro UnselectSection ${SecVst64}
  !insertmacro UnselectSection ${SecVst32}
  !insertmacro UnselectSection ${SecTonalink64}
  !insertmacro UnselectSection ${SecTonalink32}
  StrCpy $R0 "$R0,"
  StrCpy $R1 ""
  StrCpy $R2 0
  ${Do}
    StrCpy $R3 $R0 1 $R2
    ${IfThen} $R3 == "" ${|} ${ExitDo} ${|}
    IntOp $R2 $R2 + 1
    ${If} $R3 != ","
      StrCpy $R1 "$R1$R3"
      ${Continue}
    ${EndIf}
    ${If} $R1 == "vst64"
      !insertmacro SelectSection ${SecVst64}
    ${ElseIf} $R1 == "vst32"
      !insertmacro SelectSection ${SecVst32}
    ${ElseIf} $R1 == "tonalink64"
      !insertmacro SelectSection ${SecTonalink64}
    ${ElseIf} $R1 == "tonalink32"
      !insertmacro SelectSection ${SecTonalink32}
    ${ElseIf} $R1 != ""
      StrCpy $Refusal "unknown component '$R1' (the components: vst64, vst32, tonalink64, tonalink32)"
      Return
    ${EndIf}
    StrCpy $R1 ""
  ${Loop}
FunctionEnd

; $R0: a folder as given; $R0 without quotes or a trailing backslash.
Function TidyFolder
  StrCpy $R1 $R0 1 -1
  ${If} $R1 == "\"
  ${AndIf} $R0 != ""
    StrLen $R1 $R0
    ${If} $R1 > 3
      StrCpy $R0 $R0 -1
    ${EndIf}
  ${EndIf}
FunctionEnd

; One switch of the command line, quotes taken off ($R1).
!macro FolderSwitch NAME VAR
  StrLen $R3 "${NAME}"
  StrCpy $R2 $R1 $R3
  ${If} $R2 == "${NAME}"
    StrCpy $R0 $R1 "" $R3
    Call TidyFolder
    StrCpy ${VAR} $R0
    Return
  ${EndIf}
!macroend
Function TakeSwitch
  ${If} $R1 == "/S"
  ${OrIf} $R1 == "/NCRC"
    Return
  ${EndIf}
  !insertmacro FolderSwitch "/VST64DIR=" $Vst64Dir
  !insertmacro FolderSwitch "/VST32DIR=" $Vst32Dir
  !insertmacro FolderSwitch "/HOST64DIR=" $Host64Dir
  !insertmacro FolderSwitch "/HOST32DIR=" $Host32Dir
  StrCpy $R2 $R1 12
  ${If} $R2 == "/COMPONENTS="
    StrCpy $R0 $R1 "" 12
    Call SelectNames
    ${IfThen} $Refusal != "" ${|} StrCpy $R5 $Refusal ${|}
    Return
  ${EndIf}
  StrCpy $R2 $R1 5
  ${If} $R2 == "/LOG="
    StrCpy $LogFile $R1 "" 5
    Return
  ${EndIf}
  StrCpy $R5 "unknown switch '$R1' (the switches: /S /COMPONENTS= /VST64DIR= /VST32DIR= /HOST64DIR= /HOST32DIR= /LOG= /D=)"
FunctionEnd

; Splits the command line as Windows programs do (quotes group, and are
; dropped), so "/VST64DIR=C:\My Plugins" and /VST64DIR="C:\My Plugins" are
; the same. /D= is NSIS's own and takes the rest of the line. $R5: the
; first complaint, or empty.
Function ParseCommandLine
  StrCpy $R5 ""
  ${GetParameters} $R7
  StrCpy $R7 "$R7 "
  StrCpy $R1 ""   ; the switch being read
  StrCpy $R4 0    ; inside quotes
  StrCpy $R6 0    ; position
  ${Do}
    StrCpy $R3 $R7 1 $R6
    ${IfThen} $R3 == "" ${|} ${ExitDo} ${|}
    IntOp $R6 $R6 + 1
    ${If} $R3 == '"'
      IntOp $R4 1 - $R4
      ${Continue}
    ${EndIf}
    ${If} $R3 != " "
    ${OrIf} $R4 == 1
      StrCpy $R1 "$R1$R3"
      ${Continue}
    ${EndIf}
    ${IfThen} $R1 == "" ${|} ${Continue} ${|}
    StrCpy $R2 $R1 3
    ${If} $R2 == "/D="
    ${OrIf} $R2 == "_?="
      StrCpy $GivenDir 1
      ${ExitDo}
    ${EndIf}
    Call TakeSwitch
    ${IfThen} $R5 != "" ${|} ${ExitDo} ${|}
    StrCpy $R1 ""
  ${Loop}
FunctionEnd

!macro Remembered VALUE VAR
  ReadRegStr $R0 HKLM "${UNINST_KEY}" "${VALUE}"
  ${IfThen} $R0 != "" ${|} StrCpy ${VAR} $R0 ${|}
!macroend

Function .onInit
  ${If} ${RunningX64}
    SetRegView 64
    StrCpy $Vst64Dir "$COMMONFILES64\VST2"
  ${Else}
    !insertmacro UnselectSection ${SecVst64}
    !insertmacro SetSectionFlag ${SecVst64} ${SF_RO}
    !insertmacro SetSectionFlag ${SecTonalink64} ${SF_RO}
  ${EndIf}
  StrCpy $Vst32Dir "$COMMONFILES32\VST2"
  ; An earlier install's folders and components are the defaults.
  !insertmacro Remembered "Vst64Dir" $Vst64Dir
  !insertmacro Remembered "Vst32Dir" $Vst32Dir
  !insertmacro Remembered "Host64Dir" $Host64Dir
  !insertmacro Remembered "Host32Dir" $Host32Dir
  ReadRegStr $R0 HKLM "${UNINST_KEY}" "Components"
  ${If} $R0 != ""
    Call SelectNames
  ${EndIf}
  StrCpy $GivenDir 0
  Call ParseCommandLine
  ${If} $GivenDir == 0
    ReadRegStr $R0 HKLM "${UNINST_KEY}" "InstallLocation"
    ${IfThen} $R0 != "" ${|} StrCpy $INSTDIR $R0 ${|}
  ${EndIf}
  ${If} $R5 != ""
    StrCpy $R9 $R5
    Call Refuse
  ${EndIf}
  UserInfo::GetAccountType
  Pop $R0
  ${If} $R0 != "admin"
    StrCpy $R9 "installing for every user of the machine needs administrator rights"
    Call Refuse
  ${EndIf}
  ${If} $Host64Dir != ""
  ${AndIfNot} ${SectionIsSelected} ${SecTonalink64}
  ${AndIf} ${Silent}
    StrCpy $R9 "/HOST64DIR= is given but tonalink64 is not among the components"
    Call Refuse
  ${EndIf}
  ${If} $Host32Dir != ""
  ${AndIfNot} ${SectionIsSelected} ${SecTonalink32}
  ${AndIf} ${Silent}
    StrCpy $R9 "/HOST32DIR= is given but tonalink32 is not among the components"
    Call Refuse
  ${EndIf}
  ${If} ${Silent}
    Call CheckChoices
    ${If} $Refusal != ""
      StrCpy $R9 $Refusal
      Call Refuse
    ${EndIf}
  ${EndIf}
FunctionEnd

Function ComponentsLeave
  Call CheckComponents
  ${If} $Refusal == ""
    StrCpy $R0 $INSTDIR
    StrCpy $R8 "the uninstaller and the licence"
    Call CheckFolder
  ${EndIf}
  ${If} $Refusal != ""
    MessageBox MB_ICONEXCLAMATION|MB_OK "$Refusal."
    Abort
  ${EndIf}
FunctionEnd

!macro FolderPageFunctions SECTION VAR WHAT
Function FolderPre${SECTION}
  ${IfNot} ${SectionIsSelected} ${Sec${SECTION}}
    Abort
  ${EndIf}
FunctionEnd
Function FolderLeave${SECTION}
  StrCpy $R0 ${VAR}
  Call TidyFolder
  StrCpy ${VAR} $R0
  StrCpy $R8 "${WHAT}"
  Call CheckFolder
  ${IfThen} $Refusal == "" ${|} Call CheckDistinct ${|}
  ${If} $Refusal != ""
    MessageBox MB_ICONEXCLAMATION|MB_OK "$Refusal. Choose another folder."
    Abort
  ${EndIf}
FunctionEnd
!macroend
!insertmacro FolderPageFunctions Vst64 $Vst64Dir "the 64-bit instrument"
!insertmacro FolderPageFunctions Vst32 $Vst32Dir "the 32-bit instrument"
!insertmacro FolderPageFunctions Tonalink64 $Host64Dir "Tonalink's 64-bit host"
!insertmacro FolderPageFunctions Tonalink32 $Host32Dir "Tonalink's 32-bit host"

Function un.onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd
