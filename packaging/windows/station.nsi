; The Windows installer of the station: station-setup.exe. makensis is given
; STAGE, a folder holding what is installed (station.exe, station-records.exe
; and the Qt, SQLite, libpq, OpenSSL, zint, Qpid Proton and runtime DLLs beside them,
; platforms\ and styles\ plugins, the substitute flash tool
; flashsimple-win32.exe, demo\, and the licence texts (the station's own and third-party) in
; licenses\), OUTFILE, VERSION (the project's) and ICON (station.ico).
; A 64-bit installer for the 64-bit station (and for a Wine prefix without
; 32-bit support).
;
; Pages: the licence texts, the program folder, the line's data folder
; (default %ProgramData%\Dornick Station\Line; "/DATA=folder" before "/D="
; on a silent install's command line), the installation. The program folder
; is never written by the station; the data folder is where the main
; Start-menu entry points it. The uninstaller says what it keeps and where.
Target amd64-unicode
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Dornick production test station"
!define PUBLISHER "Vostrane Labs"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\DornickStation"
!define MENU "$SMPROGRAMS\Dornick Station"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Dornick Station"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

Var DataDir

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_LICENSEPAGE_TEXT_TOP "The station is free software under the GNU GPL 3 or later; it is built on the libraries below, each under its own licence."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Their full texts are installed in the licenses folder. Click I Agree to continue."
!insertmacro MUI_PAGE_LICENSE "${STAGE}\licenses\THIRD-PARTY.txt"
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "Line data folder"
!define MUI_PAGE_HEADER_SUBTEXT "Where the station finds the line's data."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The station reads the board variants (Dornick.csv), the serial numbers given (Serial.csv) and the firmware images (*.a37) from the line's data folder. The line's stations share it: choose a folder on a network drive for a line of several stations. The Start-menu entry $\"Dornick Station$\" starts the station on this folder; the installer creates it when missing and never changes files in it."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Line data folder"
!define MUI_DIRECTORYPAGE_VARIABLE $DataDir
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext all
  StrCpy $DataDir "$APPDATA\Dornick Station\Line"
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/DATA=" $R1
  ${IfNot} ${Errors}
  ${AndIf} $R1 != ""
    StrCpy $DataDir $R1
  ${EndIf}
FunctionEnd

Section "Station"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\station.exe"
  File "${STAGE}\station-records.exe"
  File "${STAGE}\flashsimple-win32.exe"
  File "${STAGE}\*.dll"
  SetOutPath "$INSTDIR\platforms"
  File "${STAGE}\platforms\*.dll"
  SetOutPath "$INSTDIR\styles"
  File /nonfatal "${STAGE}\styles\*.dll"
  SetOutPath "$INSTDIR\fonts"
  File "${STAGE}\fonts\*.ttf"
  SetOutPath "$INSTDIR\demo"
  File /r "${STAGE}\demo\*"
  SetOutPath "$INSTDIR\licenses"
  File "${STAGE}\licenses\*.txt"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The line's data folder: made, never filled or changed. Every user of
  ; this PC may change its files (the serial numbers' file is written by
  ; whoever runs the station).
  CreateDirectory "$DataDir"
  nsExec::Exec 'icacls "$DataDir" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0

  CreateDirectory "${MENU}"
  ; The station starts in the data folder, with it as its parameter.
  SetOutPath "$DataDir"
  CreateShortcut "${MENU}\Dornick Station.lnk" "$INSTDIR\station.exe" '"$DataDir"' \
    "$INSTDIR\station.exe" 0
  ; The demo's data is copied into the user's own folder on first use.
  SetOutPath "$INSTDIR"
  CreateShortcut "${MENU}\Dornick Station demo (simulated board).lnk" "$INSTDIR\station.exe" \
    "demo --board=sim" "$INSTDIR\station.exe" 0
  CreateShortcut "${MENU}\Uninstall.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\station.exe",0'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DataFolder" "$DataDir"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  ReadRegStr $DataDir HKLM "${UNINSTALL_KEY}" "DataFolder"
  Delete "${MENU}\*.lnk"
  RMDir "${MENU}"
  ; Only what the installer put there.
  Delete "$INSTDIR\station.exe"
  Delete "$INSTDIR\station-records.exe"
  Delete "$INSTDIR\flashsimple-win32.exe"
  Delete "$INSTDIR\flashsimple-sim.exe"
  Delete "$INSTDIR\*.dll"
  RMDir /r "$INSTDIR\licenses"
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  RMDir /r "$INSTDIR\fonts"
  Delete "$INSTDIR\demo\Dornick.csv"
  Delete "$INSTDIR\demo\Serial.csv"
  Delete "$INSTDIR\demo\*.a37"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR\demo"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; What stays, and where: the line's and the users' data.
  DetailPrint "Kept: the line's data (Dornick.csv, Serial.csv, firmware images) in $DataDir"
  DetailPrint "Kept: each user's run records and demo data in %LOCALAPPDATA%\Dornick Station"
  DetailPrint "Kept: each user's flash tool settings, %LOCALAPPDATA%\FLASHSimple\FLASHSimpleSettings.sfp"
  DetailPrint "Kept: each user's last serial number, registry key HKEY_CURRENT_USER\Software\VostraneLabs\Rigwell"
  MessageBox MB_OK|MB_ICONINFORMATION "The station has been removed. Its data is kept:$\r$\n$\r$\n\
- the line's data (Dornick.csv, Serial.csv, the firmware images) in$\r$\n  $DataDir$\r$\n\
- each user's run records (records.sqlite3) and copy of the demo data in$\r$\n  %LOCALAPPDATA%\Dornick Station$\r$\n\
- each user's flash tool settings file in$\r$\n  %LOCALAPPDATA%\FLASHSimple\FLASHSimpleSettings.sfp$\r$\n\
- each user's last serial number of this PC in the registry key$\r$\n  HKEY_CURRENT_USER\Software\VostraneLabs\Rigwell$\r$\n$\r$\n\
Delete them by hand once they are no longer needed." /SD IDOK
SectionEnd
