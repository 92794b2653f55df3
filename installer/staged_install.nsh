; Installing without ever leaving a mixed copy: the files go into a staging folder inside the
; install folder, then each top-level entry (file or folder) is swapped in by renaming, the one
; it replaces going into a folder of previous entries. The host goes out first and comes in last,
; so while the swap runs nothing can start from the folder, and a process that started just
; before it is caught holding the moved host.
;
; An install stopped half-way leaves either the staging folder (the old version untouched), or
; previous entries with no host in the folder (put back by the next install), or a whole new
; version beside an old copy (removed by the next install).
;
; Both folders are the installer's own only when they carry its marker, written into each before
; anything else: a folder of those names without it is someone else's and is never settled,
; restored or removed (the install then gives up with EXIT_FOREIGN_FOLDER, changing nothing).
;
; Expects: $Staging and $Previous set by SetInstallFolders, the macros of stage.cmake, and
; GiveUp (the caller's way of ending without changes: exit code on the stack).

Var Staging
Var Previous

Function SetInstallFolders
  StrCpy $Staging "$INSTDIR\${STAGING_FOLDER}"
  StrCpy $Previous "$INSTDIR\${PREVIOUS_FOLDER}"
FunctionEnd

; Creates the folder _path with the installer's marker in it, or gives up.
!macro MAKE_MARKED_FOLDER _path
  ClearErrors
  CreateDirectory "${_path}"
  FileOpen $R8 "${_path}\${FOLDER_MARKER}" w
  ${If} ${Errors}
    Push ${EXIT_NOT_INSTALLED}
    Call GiveUp
  ${EndIf}
  FileClose $R8
!macroend

; Gives up, changing nothing, when _path exists but is not a folder this installer made.
!macro STOP_IF_FOREIGN _path
  ${If} ${FileExists} "${_path}"
  ${AndIfNot} ${FileExists} "${_path}\${FOLDER_MARKER}"
    Push ${EXIT_FOREIGN_FOLDER}
    Call GiveUp
  ${EndIf}
!macroend

; Sets $R9 to _path when that file cannot be opened for writing: a running program's executable
; and the libraries it loaded cannot. Opening for appending changes nothing; a missing file is
; skipped (opening it would create it).
!macro CHECK_FILE_IN_USE _path
  ${If} $R9 == ""
  ${AndIf} ${FileExists} "${_path}"
    ClearErrors
    FileOpen $R8 "${_path}" a
    ${If} ${Errors}
      StrCpy $R9 "${_path}"
    ${Else}
      FileClose $R8
    ${EndIf}
  ${EndIf}
!macroend

!macro FIND_FILE_IN_USE _file
  !insertmacro CHECK_FILE_IN_USE "$INSTDIR\${_file}"
!macroend

; Removes a file or a folder of the install's own, whichever it is.
!macro REMOVE_ENTRY _path
  Delete "${_path}"
  RMDir /r "${_path}"
!macroend

; Puts every entry of the previous folder back, replacing what a half-done swap put in its place.
; One entry at a time from a fresh listing, since the listing changes as entries move; an entry
; that cannot move stops it, and the folder then stays with what it holds.
Function RestorePrevious
  Push $0
  Push $1
  next:
    FindFirst $0 $1 "$Previous\*"
  skip_dots:
    ${If} $1 == "."
    ${OrIf} $1 == ".."
    ${OrIf} $1 == "${FOLDER_MARKER}"
      FindNext $0 $1
      Goto skip_dots
    ${EndIf}
    FindClose $0
    ${If} $1 != ""
      ${If} ${FileExists} "$INSTDIR\$1"
        !insertmacro REMOVE_ENTRY "$INSTDIR\$1"
      ${EndIf}
      ClearErrors
      Rename "$Previous\$1" "$INSTDIR\$1"
      ${IfNot} ${Errors}
        Goto next
      ${EndIf}
    ${EndIf}
  Call RemovePreviousIfEmpty
  Pop $1
  Pop $0
FunctionEnd

; The previous folder goes once nothing but its marker is left in it; otherwise it stays, marked.
Function RemovePreviousIfEmpty
  Delete "$Previous\${FOLDER_MARKER}"
  RMDir "$Previous"
  ${If} ${FileExists} "$Previous"
    FileOpen $R8 "$Previous\${FOLDER_MARKER}" w
    FileClose $R8
  ${EndIf}
FunctionEnd

; Once the new version is in: what the install folder lacks comes over from the previous entries
; (files the new version no longer has, and whatever else lay in its folders), as an install over
; the old files would have left them; an old copy of a file the new version has goes. Anything
; that cannot move stays in the previous folder for the next install. The relative folder ("" or
; "\data") is on the stack.
Function CarryOverPrevious
  Exch $0
  Push $1
  Push $2
  FindFirst $1 $2 "$Previous$0\*"
  ${DoWhile} $2 != ""
    ${If} $2 != "."
    ${AndIf} $2 != ".."
    ${AndIf} "$0\$2" != "\${FOLDER_MARKER}"
      ${IfNot} ${FileExists} "$INSTDIR$0\$2"
        Rename "$Previous$0\$2" "$INSTDIR$0\$2"
      ${ElseIf} ${FileExists} "$Previous$0\$2\*"
        ${If} ${FileExists} "$INSTDIR$0\$2\*"
          Push "$0\$2"
          Call CarryOverPrevious
          RMDir "$Previous$0\$2"
        ${EndIf}
      ${ElseIfNot} ${FileExists} "$INSTDIR$0\$2\*"
        Delete "$Previous$0\$2"
      ${EndIf}
    ${EndIf}
    FindNext $1 $2
  ${Loop}
  FindClose $1
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Finishes or undoes what an install stopped half-way left: with the host in the folder the swap
; had ended; without it the previous entries are the version to keep.
Function SettleInterruptedInstall
  !insertmacro STOP_IF_FOREIGN "$Staging"
  !insertmacro STOP_IF_FOREIGN "$Previous"
  ${If} ${FileExists} "$Previous"
    ${If} ${FileExists} "$INSTDIR\${HOST_EXE}"
      Push ""
      Call CarryOverPrevious
      Call RemovePreviousIfEmpty
    ${Else}
      Call RestorePrevious
    ${EndIf}
  ${EndIf}
  RMDir /r "$Staging"
FunctionEnd

; The bundle and the uninstaller, written into the staging folder: the file macros name $INSTDIR.
; A macro for the section, whose size counts its files.
!macro STAGE_FILES
  !insertmacro MAKE_MARKED_FOLDER "$Staging"
  Push $0
  StrCpy $0 $INSTDIR
  StrCpy $INSTDIR $Staging
  ClearErrors
  !insertmacro TOVARIN_INSTALL_FILES
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  StrCpy $INSTDIR $0
  Pop $0
  ; Not left as the working folder: a folder in use cannot be removed.
  SetOutPath "$INSTDIR"
  ${If} ${Errors}
    RMDir /r "$Staging"
    Push ${EXIT_NOT_INSTALLED}
    Call GiveUp
  ${EndIf}
!macroend

; $R7 names the first entry that could not be swapped in; nothing more moves after it.
!macro SWAP_ENTRY _entry
  ${If} $R7 == ""
    ClearErrors
    ${If} ${FileExists} "$INSTDIR\${_entry}"
      Rename "$INSTDIR\${_entry}" "$Previous\${_entry}"
    ${EndIf}
    ${IfNot} ${Errors}
      Rename "$Staging\${_entry}" "$INSTDIR\${_entry}"
    ${EndIf}
    ${If} ${Errors}
      StrCpy $R7 "${_entry}"
    ${EndIf}
  ${EndIf}
!macroend

!macro SWAP_ENTRY_BUT_HOST _entry
  !if "${_entry}" != "${HOST_EXE}"
    !insertmacro SWAP_ENTRY "${_entry}"
  !endif
!macroend

; An entry no longer in the staging folder was swapped in: it goes back there.
!macro UNSWAP_ENTRY _entry
  ${IfNot} ${FileExists} "$Staging\${_entry}"
  ${AndIf} ${FileExists} "$INSTDIR\${_entry}"
    Rename "$INSTDIR\${_entry}" "$Staging\${_entry}"
  ${EndIf}
!macroend

Function SwapIn
  !insertmacro MAKE_MARKED_FOLDER "$Previous"
  ${If} ${FileExists} "$INSTDIR\${HOST_EXE}"
    ClearErrors
    Rename "$INSTDIR\${HOST_EXE}" "$Previous\${HOST_EXE}"
    ${If} ${Errors}
      Push ${EXIT_NOT_INSTALLED}
      Goto undo
    ${EndIf}
    ; A host started since the last check runs from the moved file, which stays in use.
    StrCpy $R9 ""
    !insertmacro CHECK_FILE_IN_USE "$Previous\${HOST_EXE}"
    ${If} $R9 != ""
      Push ${EXIT_IN_USE}
      Goto undo
    ${EndIf}
  ${EndIf}

  StrCpy $R7 ""
  !insertmacro TOVARIN_FOR_EACH_ENTRY SWAP_ENTRY_BUT_HOST
  !insertmacro SWAP_ENTRY "${UNINSTALLER}"
  ClearErrors
  ${If} $R7 == ""
    Rename "$Staging\${HOST_EXE}" "$INSTDIR\${HOST_EXE}"
    ${If} ${Errors}
      StrCpy $R7 "${HOST_EXE}"
    ${EndIf}
  ${EndIf}
  ${If} $R7 != ""
    Push ${EXIT_NOT_INSTALLED}
    Goto undo
  ${EndIf}

  Push ""
  Call CarryOverPrevious
  Call RemovePreviousIfEmpty
  Delete "$Staging\${FOLDER_MARKER}"
  RMDir "$Staging"
  Return

  undo:
    !insertmacro TOVARIN_FOR_EACH_ENTRY UNSWAP_ENTRY
    !insertmacro UNSWAP_ENTRY "${UNINSTALLER}"
    Call RestorePrevious
    RMDir /r "$Staging"
    Call GiveUp
FunctionEnd

; Puts the staged install in place of the install folder's entries, or gives up.
!macro INSTALL_STAGED
  Call SettleInterruptedInstall
  !insertmacro STAGE_FILES
  Call SwapIn
!macroend
