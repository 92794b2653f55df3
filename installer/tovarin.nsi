; Tovarin's installer: per user, no administrator, cleans up after itself.
;
; Built by the `installer` target (installer/CMakeLists.txt), which defines:
;   VERSION       the project's version (x.y.z); VERSION_QUAD the same as x.y.z.w
;   LINK_SCHEME   the application's own link scheme
;   FILES         the include written by stage.cmake (what to install and remove)
;   ICON          the application's icon
;   OUTFILE       the installer to write
;
; Every install goes into a staging folder inside the install folder and is then swapped in entry
; by entry, so an install stopped half-way leaves the previous version whole; the next install
; finishes or undoes what it finds.
;
; Update mode, for the running host that hands over to a downloaded installer:
;   installer.exe /S /UPDATE /MUTEX=<instance mutex> /ARGS=<arguments file> /D=<folder>
; waits until the instance's mutex is gone (at most 30 s), installs, and starts the new host with
; the command-line tail held in the arguments file (UTF-16LE with a BOM; all of it but one final
; line end, so an argument may hold line ends). When it gives
; up, it changes nothing and starts the host that was there with that tail instead.
;
; Exit codes in silent mode (/S): 0 done; 3 tovarin.exe (or a library it loaded) is in use in the
; install folder; 6 the files could not be staged or swapped in; 7 the install folder holds a
; .staging or .previous that this installer did not make (left untouched); in update mode also
; 4 the instance did not quit in time and 5 the arguments file could not be read (the old host then
; starts without arguments). Each of these leaves the install as it was. Others are NSIS's own
; (1 cancelled, 2 aborted).

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include FileFunc.nsh
!include LogicLib.nsh
!include MUI2.nsh
!include "${FILES}"

!define PRODUCT "Tovarin"
!define HOST_EXE "tovarin.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovarin"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define STARTUP_APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
!define RUN_VALUE "Kestrane VPN"
!define SCHEME_KEY "Software\Classes\${LINK_SCHEME}"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define PRODUCT_KEY "Software\${PRODUCT}"
!define UPDATES_KEY "${PRODUCT_KEY}\Updates"
!define PRODUCT_DATA_FOLDER "$LOCALAPPDATA\${PRODUCT}"
!define UPDATES_FOLDER "${PRODUCT_DATA_FOLDER}\updates"
!define EXIT_IN_USE 3
!define EXIT_STILL_RUNNING 4
!define EXIT_BAD_ARGUMENTS_FILE 5
!define EXIT_NOT_INSTALLED 6
!define EXIT_FOREIGN_FOLDER 7
; Written first into the staging and previous folders the installer makes: only folders that carry
; it are ever settled, restored or removed.
!define FOLDER_MARKER ".tovarin-setup-folder"
; Beside the install's own entries; never named by a file of the bundle.
!define STAGING_FOLDER ".staging"
!define PREVIOUS_FOLDER ".previous"
!define INSTANCE_WAIT_MS 30000
; The host lets go of its mutex a moment before its files are free.
!define FILES_FREE_WAIT_MS 5000
!define POLL_MS 100
; A command line's worth of UTF-16 and the BOM.
!define ARGUMENTS_FILE_MAX_BYTES 65536

!define SYNCHRONIZE 0x00100000
!define GENERIC_READ 0x80000000
!define FILE_SHARE_READ 1
!define OPEN_EXISTING 3
!define INVALID_HANDLE_VALUE -1
!define ERROR_FILE_NOT_FOUND 2
!define UTF16_BOM 0xFEFF
!define STARTUPINFOW_SIZE 104
!define PROCESS_INFORMATION_SIZE 24

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An upgrade goes where the last install went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${HOST_EXE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (C) 2026 ${PRODUCT}"

!include "${__FILEDIR__}/staged_install.nsh"
!include "${__FILEDIR__}/update_mode.nsh"

; Half-replaced or half-removed is worse than untouched: stop before changing anything while the
; host runs from the install folder. Silent mode ends with EXIT_IN_USE.
!macro DEFINE_STOP_IF_IN_USE _un _action
Function ${_un}StopIfInUse
  retry:
    StrCpy $R9 ""
    !insertmacro TOVARIN_FOR_EACH_BINARY FIND_FILE_IN_USE
    ${If} $R9 != ""
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "${PRODUCT} is running from $INSTDIR, so it cannot be ${_action}.$\r$\n$\r$\nQuit ${PRODUCT}, then choose Retry." \
        /SD IDCANCEL IDRETRY retry
      SetErrorLevel ${EXIT_IN_USE}
      Quit
    ${EndIf}
FunctionEnd
!macroend
!insertmacro DEFINE_STOP_IF_IN_USE "" "updated"
!insertmacro DEFINE_STOP_IF_IN_USE "un." "uninstalled"

Function .onInit
  Call ReadUpdateOptions
FunctionEnd

; Whether the program of command line $R0 starts with the path $R1, letter case aside, whether the
; command quotes it ("C:\x\tovarin.exe" --autostart) or not (C:\x\tovarin.exe --autostart). With
; $R2 = "whole", the program must be that path exactly; otherwise $R1 is a folder ending in "\"
; and the program must lie inside it. Result in $R3: 1 or 0.
!macro DEFINE_COMMAND_RUNS _un
Function ${_un}CommandRuns
  Push $R4
  Push $R5
  StrCpy $R3 0
  StrCpy $R5 " "
  trim:
    StrCpy $R4 $R0 1
    ${If} $R4 == " "
      StrCpy $R0 $R0 "" 1
      Goto trim
    ${EndIf}
  ${If} $R4 == '"'
    StrCpy $R0 $R0 "" 1
    StrCpy $R5 '"'
  ${EndIf}
  StrLen $R4 $R1
  StrCpy $R4 $R0 $R4
  ${If} $R4 == $R1
    ${If} $R2 != "whole"
      StrCpy $R3 1
    ${Else}
      StrLen $R4 $R1
      StrCpy $R4 $R0 1 $R4
      ${If} $R4 == $R5
        StrCpy $R3 1
      ${ElseIf} $R4 == ""
      ${AndIf} $R5 == " "
        StrCpy $R3 1
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $R5
  Pop $R4
FunctionEnd
!macroend
!insertmacro DEFINE_COMMAND_RUNS ""
!insertmacro DEFINE_COMMAND_RUNS "un."

; The link scheme goes to this install unless another program handles it: the user's own
; registration, or else the machine's, which a user registration would hide.
Function RegisterLinkScheme
  ReadRegStr $R0 HKCU "${SCHEME_KEY}\shell\open\command" ""
  ${If} $R0 == ""
    ReadRegStr $R0 HKLM "Software\Classes\${LINK_SCHEME}\shell\open\command" ""
  ${EndIf}
  ${If} $R0 != ""
    StrCpy $R1 "$INSTDIR\"
    StrCpy $R2 "inside"
    Call CommandRuns
    ${If} $R3 != 1
      Return
    ${EndIf}
  ${EndIf}
  WriteRegStr HKCU "${SCHEME_KEY}" "" "URL:${PRODUCT} link"
  WriteRegStr HKCU "${SCHEME_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${SCHEME_KEY}\DefaultIcon" "" "$INSTDIR\${HOST_EXE},0"
  WriteRegStr HKCU "${SCHEME_KEY}\shell\open\command" "" '"$INSTDIR\${HOST_EXE}" --link "%1"'
FunctionEnd

Section "${PRODUCT}" SectionHost
  SetShellVarContext current
  Call SetInstallFolders
  ${If} $UpdateMode == 1
    Call PrepareUpdate
  ${Else}
    Call StopIfInUse
  ${EndIf}

  !insertmacro INSTALL_STAGED
  SetOutPath "$INSTDIR"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${HOST_EXE}" "" "$INSTDIR\${HOST_EXE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${HOST_EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  SectionGetSize ${SectionHost} $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  Call RegisterLinkScheme

  ${If} $UpdateMode == 1
    Call StartHost
  ${EndIf}
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.StopIfInUse

  ; Start at login, only when it starts this install's host.
  ClearErrors
  ReadRegStr $R0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${IfNot} ${Errors}
    StrCpy $R1 "$INSTDIR\${HOST_EXE}"
    StrCpy $R2 "whole"
    Call un.CommandRuns
    ${If} $R3 == 1
      DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
      DeleteRegValue HKCU "${STARTUP_APPROVED_KEY}" "${RUN_VALUE}"
    ${EndIf}
  ${EndIf}

  ; The link scheme, only while it still leads into this install.
  ReadRegStr $R0 HKCU "${SCHEME_KEY}\shell\open\command" ""
  ${If} $R0 != ""
    StrCpy $R1 "$INSTDIR\"
    StrCpy $R2 "inside"
    Call un.CommandRuns
    ${If} $R3 == 1
      DeleteRegKey HKCU "${SCHEME_KEY}"
    ${EndIf}
  ${EndIf}

  ; The entry and the shortcut belong to the last install; another folder's stay.
  ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 == ""
  ${OrIf} $R0 == $INSTDIR
    Delete "${SHORTCUT}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; The host's record of accepted updates and its downloads.
    DeleteRegKey HKCU "${UPDATES_KEY}"
    DeleteRegKey /ifempty HKCU "${PRODUCT_KEY}"
    RMDir /r "${UPDATES_FOLDER}"
    RMDir "${PRODUCT_DATA_FOLDER}"
  ${EndIf}

  !insertmacro TOVARIN_REMOVE_FILES
  Delete "$INSTDIR\${UNINSTALLER}"
  ; What an install stopped half-way staged, when it was the installer's own.
  ${If} ${FileExists} "$INSTDIR\${STAGING_FOLDER}\${FOLDER_MARKER}"
    RMDir /r "$INSTDIR\${STAGING_FOLDER}"
  ${EndIf}
  RMDir "$INSTDIR"

  ; The host's logs and crash dumps of this user: nothing the user made. Their folder goes only
  ; when nothing else is left in it.
  RMDir /r "$LOCALAPPDATA\${PRODUCT}\logs"
  RMDir /r "$LOCALAPPDATA\${PRODUCT}\crashes"
  RMDir "$LOCALAPPDATA\${PRODUCT}"
SectionEnd
