; The Windows installer of Quobble v2, built with makensis by scripts/build-windows.
; Defines given on the command line:
;   VERSION        product version, e.g. 2.0.0
;   VST3_BUNDLE    the built VandrellQuobble2.vst3 folder
;   AAX_BUNDLE     the built VandrellQuobble2.aaxplugin folder (only when an AAX SDK was configured)
;   PRESET_LIST    a file that defines the macro FactoryPresets, one line per factory preset
;   PRESET_SOURCE  the folder that holds those presets
;   OUTFILE        the installer to write

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all
; makensis warns about "Setup" in the file name, which makes Windows apply its installer
; compatibility shims; the manifest above already declares the supported systems and the rights.
!pragma warning disable 9000

!include LogicLib.nsh

; The plug-in looks for its presets in the system's Common Files folder (its known folder
; FOLDERID_ProgramFilesCommon), on whatever drive the system keeps it, as hosts do for the VST3:
; $COMMONFILES64 is the same folder.
!define VENDOR_FOLDER "$COMMONFILES64\Vandrell"
!define PRODUCT_FOLDER "${VENDOR_FOLDER}\Quobble v2"
!define PRESET_ROOT "${PRODUCT_FOLDER}\Presets"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vandrell Quobble v2"
; Local Users group by its well-known SID, so the grant also works where the group has another name.
!define USERS_SID "*S-1-5-32-545"

Name "Quobble v2"
OutFile "${OUTFILE}"
InstallDir "${PRODUCT_FOLDER}"
BrandingText "Vandrell Quobble v2 ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Quobble v2"
VIAddVersionKey /LANG=1033 "CompanyName" "Vandrell"
VIAddVersionKey /LANG=1033 "FileDescription" "Quobble v2 Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Vandrell"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

!macro InstallPreset NAME
    File "${PRESET_SOURCE}\${NAME}"
!macroend

!macro RemovePreset NAME
    Delete "${PRESET_ROOT}\Factory\${NAME}"
!macroend

!include "${PRESET_LIST}"

Section "Quobble v2"
    SetOverwrite on
    SetOutPath "$COMMONFILES64\VST3"
    File /r "${VST3_BUNDLE}"
!ifdef AAX_BUNDLE
    SetOutPath "$COMMONFILES64\Avid\Audio\Plug-Ins"
    File /r "${AAX_BUNDLE}"
!endif

    SetOutPath "${PRESET_ROOT}\Factory"
    !insertmacro FactoryPresets InstallPreset

    ; Standard users save their presets here. A system without a working icacls (wine has only
    ; part of one) keeps the folder's inherited rights: the install goes on and says so.
    CreateDirectory "${PRESET_ROOT}\User"
    nsExec::ExecToLog '"$SYSDIR\icacls.exe" "${PRESET_ROOT}\User" /grant ${USERS_SID}:(OI)(CI)M'
    Pop $0
    ${If} $0 != 0
        DetailPrint "Could not give the Users group modify rights on ${PRESET_ROOT}\User ($0)"
    ${EndIf}

    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quobble v2"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Vandrell"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://vandrell.com"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put in place. The User folder and everything in it stay; so does
; anything else someone added to the product's folders.
Section "Uninstall"
    RMDir /r "$COMMONFILES64\VST3\VandrellQuobble2.vst3"
!ifdef AAX_BUNDLE
    RMDir /r "$COMMONFILES64\Avid\Audio\Plug-Ins\VandrellQuobble2.aaxplugin"
!endif
    !insertmacro FactoryPresets RemovePreset
    RMDir "${PRESET_ROOT}\Factory"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "${PRESET_ROOT}"
    RMDir "$INSTDIR"
    RMDir "${VENDOR_FOLDER}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
