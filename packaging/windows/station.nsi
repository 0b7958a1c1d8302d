; The Windows installer of the station: station-setup.exe. makensis is given
; STAGE, a folder holding what is installed (station.exe, station-records.exe
; and the Qt, SQLite, libpq, OpenSSL and runtime DLLs beside them,
; platforms\ and styles\ plugins, the substitute flash tool, demo\, and the
; third-party licence texts in licenses\), and OUTFILE.
; A 64-bit installer for the 64-bit station (and for a Wine prefix without
; 32-bit support).
Target amd64-unicode
Name "Dornick production test station"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Dornick Station"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\DornickStation"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Station"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\station.exe"
  File "${STAGE}\station-records.exe"
  File "${STAGE}\flashsimple-sim.exe"
  File "${STAGE}\*.dll"
  SetOutPath "$INSTDIR\platforms"
  File "${STAGE}\platforms\*.dll"
  SetOutPath "$INSTDIR\styles"
  File /nonfatal "${STAGE}\styles\*.dll"
  SetOutPath "$INSTDIR\demo"
  File /r "${STAGE}\demo\*"
  SetOutPath "$INSTDIR\licenses"
  File "${STAGE}\licenses\*.txt"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Dornick Station"
  CreateShortcut "$SMPROGRAMS\Dornick Station\Dornick Station.lnk" "$INSTDIR\station.exe"
  CreateShortcut "$SMPROGRAMS\Dornick Station\Dornick Station demo (simulated board).lnk" \
    "$INSTDIR\station.exe" "demo --board=sim"
  CreateShortcut "$SMPROGRAMS\Dornick Station\Uninstall.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Dornick production test station"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Dornick Station\*.lnk"
  RMDir "$SMPROGRAMS\Dornick Station"
  ; Only what the installer put there: data an operator added stays.
  Delete "$INSTDIR\station.exe"
  Delete "$INSTDIR\station-records.exe"
  Delete "$INSTDIR\flashsimple-sim.exe"
  Delete "$INSTDIR\*.dll"
  RMDir /r "$INSTDIR\licenses"
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  Delete "$INSTDIR\demo\Dornick.csv"
  Delete "$INSTDIR\demo\*.a37"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR\demo"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
