; The games' installer for 64-bit Windows, made by make-installer.sh with
;   makensis -DVERSION=... -DVERSION_DOTTED=... -DSTAGE=... -DICON=...
;            -DGAMES_NSH=... -DOUTFILE=... installer.nsi
; It installs what stage.sh laid out under Program Files, a Start-menu
; folder with a shortcut per game, and an uninstaller registered under
; "Add or remove programs"; /S installs (and uninstalls) silently.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "FileFunc.nsh"
!include "x64.nsh"

!define PRODUCT "Arcade Games"
!define PUBLISHER "the arcade-games authors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\arcade-games"
!define GAMES_MENU "$SMPROGRAMS\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; Program Files and the machine's uninstall key need an administrator.
RequestExecutionLevel admin
Icon "${ICON}"
UninstallIcon "${ICON}"

VIProductVersion "${VERSION_DOTTED}"
VIFileVersion "${VERSION_DOTTED}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The GAMES macro, written by make-installer.sh from games.txt and the
; menu entries' Name: "!insertmacro GAMES STEP" runs STEP with each game's
; program name and menu name.
!include "${GAMES_NSH}"

!macro INSTALL_GAME exe title
  File "${STAGE}\${exe}.exe"
  CreateShortcut "${GAMES_MENU}\${title}.lnk" "$INSTDIR\${exe}.exe" "" "$INSTDIR\${exe}.exe" 0
!macroend

!macro REMOVE_GAME exe title
  Delete "$INSTDIR\${exe}.exe"
  Delete "${GAMES_MENU}\${title}.lnk"
!macroend

Function .onInit
  ; The 64-bit view of the registry, where 64-bit programs are listed.
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Games"
  SetOutPath "$INSTDIR"
  CreateDirectory "${GAMES_MENU}"
  !insertmacro GAMES INSTALL_GAME
  File "${STAGE}\how-to-play.txt"
  File /nonfatal "${STAGE}\LICENSE.txt"
  CreateShortcut "${GAMES_MENU}\How to play.lnk" "$INSTDIR\how-to-play.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\planetshot.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as "Add or remove programs" reads it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Only what the installer put there: a file a player left in the folder
; keeps it (RMDir removes only empty folders).
Section "Uninstall"
  !insertmacro GAMES REMOVE_GAME
  Delete "$INSTDIR\how-to-play.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "${GAMES_MENU}\How to play.lnk"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "${GAMES_MENU}"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
