; The Windows installer: the staged files (both programs among them) in
; Program Files\KAVRO Upgrading Tool, a Start-menu shortcut to the window,
; an uninstaller and its Uninstall key.
;
;   makensis -DVERSION=1.0.0 -DSTAGE=DIR -DFILES=LIST.nsh -DICON=ICON.ico -DOUTFILE=SETUP.exe kavro-upgrade.nsi
;
; STAGE holds what the portable zip holds; LIST.nsh names each of its
; folders as "!insertmacro StagedFolder NAME", then each of its files as
; "!insertmacro StagedFile NAME" (NAME relative to STAGE, such as
; docs\cables.md), so that the installer and the uninstaller handle exactly
; the files shipped.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define PRODUCT "KAVRO Upgrading Tool"
!define PUBLISHER "The kavro-upgrade developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
ManifestDPIAware true

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "MIT licence, see LICENSE"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ; Every user's Start menu, as the folder is every user's.
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  !macro StagedFolder NAME
    CreateDirectory "$INSTDIR\${NAME}"
  !macroend
  !macro StagedFile NAME
    File "/oname=$INSTDIR\${NAME}" "${STAGE}\${NAME}"
  !macroend
  !include "${FILES}"
  !macroundef StagedFile
  !macroundef StagedFolder
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The window; its working folder is the output path, the install folder.
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\kavro-upgrade.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kavro-upgrade.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as Windows' list of programs reads it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  !macro StagedFolder NAME
  !macroend
  !macro StagedFile NAME
    Delete "$INSTDIR\${NAME}"
  !macroend
  !include "${FILES}"
  !macroundef StagedFile
  !macroundef StagedFolder
  ; Then the folders, each only when empty: files of the user's own stay.
  !macro StagedFolder NAME
    RMDir "$INSTDIR\${NAME}"
  !macroend
  !macro StagedFile NAME
  !macroend
  !include "${FILES}"
  !macroundef StagedFile
  !macroundef StagedFolder
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\uninstall.exe"
  ; Last, and only when empty: files of the user's own stay with their folder.
  RMDir "$INSTDIR"
SectionEnd
