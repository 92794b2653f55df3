; Update mode: the running host started this installer and quits.
;
;   installer.exe /S /UPDATE /MUTEX=<instance mutex> /ARGS=<arguments file> /D=<folder>
;
; The arguments file (UTF-16LE with a BOM, one final line end allowed) holds the command-line
; tail to start the host with afterwards, already quoted, line ends inside arguments included;
; the installer never takes arguments for the host on its own command line. An option's value ends at the next "/", so the paths go
; unquoted only while they hold none; /ARGS="<path>" also works.

Var UpdateMode
Var InstanceMutex
Var ArgumentsFile
; The arguments file in memory from System::Alloc (the BOM, then the tail with its line end cut
; off), or 0 when the file could not be read. Kept until the installer ends.
Var HostTail

Function ReadUpdateOptions
  StrCpy $UpdateMode 0
  StrCpy $HostTail 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/UPDATE" $R1
  ${If} ${Errors}
    Return
  ${EndIf}
  StrCpy $UpdateMode 1
  SetSilent silent
  ${GetOptions} $R0 "/MUTEX=" $InstanceMutex
  ${GetOptions} $R0 "/ARGS=" $ArgumentsFile
FunctionEnd

; Reads the arguments file into $HostTail: the whole file, so that no tail is cut at NSIS's
; string length, less one final line end (CR LF or LF). The tail is all the rest, line ends
; included: an argument may hold one. Anything but a BOM and text without NUL leaves it 0.
Function ReadHostTail
  StrCpy $HostTail 0
  System::Call 'kernel32::CreateFileW(w "$ArgumentsFile", i ${GENERIC_READ}, \
    i ${FILE_SHARE_READ}, p 0, i ${OPEN_EXISTING}, i 0, p 0) p.r0'
  ${If} $0 = ${INVALID_HANDLE_VALUE}
    Return
  ${EndIf}
  System::Call 'kernel32::GetFileSize(p r0, p 0) i.r1'
  IntOp $2 $1 % 2
  ${If} $1 < 2
  ${OrIf} $1 > ${ARGUMENTS_FILE_MAX_BYTES}
  ${OrIf} $2 <> 0
    System::Call 'kernel32::CloseHandle(p r0)'
    Return
  ${EndIf}
  ; Allocated zeroed: a terminator follows the text.
  IntOp $2 $1 + 2
  System::Alloc $2
  Pop $3
  System::Call 'kernel32::ReadFile(p r0, p r3, i r1, *i .r4, p 0) i.r5'
  System::Call 'kernel32::CloseHandle(p r0)'
  System::Call '*$3(&i2 .r6)'
  IntPtrOp $7 $3 + 2
  System::Call 'kernel32::lstrlenW(p r7) i.r8'
  IntOp $9 $1 - 2
  IntOp $9 $9 / 2
  ; A NUL inside would end the tail early.
  ${If} $5 = 0
  ${OrIf} $4 <> $1
  ${OrIf} $6 <> ${UTF16_BOM}
  ${OrIf} $8 <> $9
    System::Free $3
    Return
  ${EndIf}
  ; One final line end goes: LF, and a CR before it.
  ${If} $8 > 0
    IntOp $0 $8 - 1
    IntOp $0 $0 * 2
    IntPtrOp $0 $7 + $0
    System::Call '*$0(&i2 .r1)'
    ${If} $1 = 10
      System::Call '*$0(&i2 0)'
      ${If} $8 > 1
        IntPtrOp $0 $0 - 2
        System::Call '*$0(&i2 .r1)'
        ${If} $1 = 13
          System::Call '*$0(&i2 0)'
        ${EndIf}
      ${EndIf}
    ${EndIf}
  ${EndIf}
  StrCpy $HostTail $3
FunctionEnd

; Starts $INSTDIR's host with the tail from the arguments file, or none when it could not be
; read; the process is left to run, its handles closed.
Function StartHost
  StrCpy $R0 '"$INSTDIR\${HOST_EXE}"'
  StrLen $R1 $R0
  StrCpy $R2 0
  ${If} $HostTail != 0
    IntPtrOp $R3 $HostTail + 2
    System::Call 'kernel32::lstrlenW(p R3) i.R2'
  ${EndIf}
  ; The path, a blank, the tail and a terminator.
  IntOp $R4 $R1 + $R2
  IntOp $R4 $R4 + 2
  IntOp $R4 $R4 * 2
  System::Alloc $R4
  Pop $R5
  System::Call 'kernel32::lstrcpyW(p R5, w R0)'
  ${If} $R2 > 0
    System::Call 'kernel32::lstrcatW(p R5, w " ")'
    System::Call 'kernel32::lstrcatW(p R5, p R3)'
  ${EndIf}
  System::Alloc ${STARTUPINFOW_SIZE}
  Pop $R6
  System::Call '*$R6(i ${STARTUPINFOW_SIZE})'
  System::Alloc ${PROCESS_INFORMATION_SIZE}
  Pop $R7
  System::Call 'kernel32::CreateProcessW(p 0, p R5, p 0, p 0, i 0, i 0, p 0, w "$INSTDIR", \
    p R6, p R7) i.R8'
  ${If} $R8 != 0
    System::Call '*$R7(p .R8, p .R9)'
    System::Call 'kernel32::CloseHandle(p R8)'
    System::Call 'kernel32::CloseHandle(p R9)'
  ${EndIf}
  System::Free $R7
  System::Free $R6
  System::Free $R5
FunctionEnd

; Ends the installer having changed nothing; in update mode the host that was there starts
; again, so the user is not left without one. The exit code is on the stack.
Function GiveUp
  Pop $R0
  ${If} $UpdateMode == 1
    Push $R0
    Call StartHost
    Pop $R0
  ${ElseIf} $R0 == ${EXIT_FOREIGN_FOLDER}
    MessageBox MB_OK|MB_ICONEXCLAMATION \
      "${PRODUCT} could not be installed in $INSTDIR: it holds a folder ${STAGING_FOLDER} or ${PREVIOUS_FOLDER} that Setup did not make. Move it elsewhere, then install again. Nothing was changed." \
      /SD IDOK
  ${Else}
    MessageBox MB_OK|MB_ICONEXCLAMATION \
      "${PRODUCT} could not be installed in $INSTDIR. Nothing was changed." /SD IDOK
  ${EndIf}
  SetErrorLevel $R0
  Quit
FunctionEnd

; Waits until the instance's mutex is gone: a process id could name another process by now.
; Gives up after INSTANCE_WAIT_MS.
Function WaitForInstanceToQuit
  ${If} $InstanceMutex == ""
    Return
  ${EndIf}
  System::Call 'kernel32::GetTickCount() i.r1'
  ${Do}
    System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "$InstanceMutex") p.r0 ?e'
    Pop $2
    ${If} $0 == 0
    ${AndIf} $2 = ${ERROR_FILE_NOT_FOUND}
      Return
    ${EndIf}
    ${If} $0 != 0
      System::Call 'kernel32::CloseHandle(p r0)'
    ${EndIf}
    System::Call 'kernel32::GetTickCount() i.r3'
    ; 32-bit arithmetic, so the difference survives the counter's wrap.
    IntOp $3 $3 - $1
    ${If} $3 >= ${INSTANCE_WAIT_MS}
      Push ${EXIT_STILL_RUNNING}
      Call GiveUp
    ${EndIf}
    Sleep ${POLL_MS}
  ${Loop}
FunctionEnd

; The old host's files: free a moment after its mutex went, or used by another host of this folder.
Function WaitForFilesFree
  System::Call 'kernel32::GetTickCount() i.r1'
  ${Do}
    StrCpy $R9 ""
    !insertmacro TOVARIN_FOR_EACH_BINARY FIND_FILE_IN_USE
    ${If} $R9 == ""
      Return
    ${EndIf}
    System::Call 'kernel32::GetTickCount() i.r3'
    IntOp $3 $3 - $1
    ${If} $3 >= ${FILES_FREE_WAIT_MS}
      Push ${EXIT_IN_USE}
      Call GiveUp
    ${EndIf}
    Sleep ${POLL_MS}
  ${Loop}
FunctionEnd

; Everything before the install proper: the tail, the old instance gone, its files free.
Function PrepareUpdate
  Call ReadHostTail
  Call WaitForInstanceToQuit
  ${If} $HostTail == 0
    Push ${EXIT_BAD_ARGUMENTS_FILE}
    Call GiveUp
  ${EndIf}
  Call WaitForFilesFree
FunctionEnd
