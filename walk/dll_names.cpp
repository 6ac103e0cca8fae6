// What a walk on the build host may take from an import table: a DLL name
// that is a file name and nothing more, and the DLLs that Windows itself
// has in its system directory. Only sk-launcher's install walk asks: on
// Windows the launcher's diagnosis looks in the system directory itself.
#include "loader_rules.h"

#include "support/support.h"

#include <string.h>

int sk_is_plain_dll_name(const char *name, size_t n)
{
    if (n == 0)
        return 0;
    size_t dots = 0;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)name[i];
        // Separators, a drive or a stream, wildcards: no Windows file name
        // holds them, and on the build host they would leave the directory.
        if (c < 0x20 || c == 0x7f || strchr("/\\:*?\"<>|", c))
            return 0;
        dots += c == '.';
    }
    // ".", ".." and the like name a directory, not a file in it.
    return dots < n;
}

// The DLLs that every Windows 10 and 11 edition has in System32 (the N
// editions, which lack the media libraries, included), by the names that
// import libraries give them: a program may load them from there wherever
// it is installed. A wine prefix is no measure of this: Debian's puts the
// sysroot's zlib1.dll there, and a build host may have no prefix at all.
static const char *const windows_dlls[] = {
    "aclui.dll", "activeds.dll", "advapi32.dll", "advpack.dll", "apphelp.dll", "atl.dll",
    "authz.dll", "avicap32.dll", "avifil32.dll", "avrt.dll", "bcrypt.dll",
    "bcryptprimitives.dll", "cabinet.dll", "cfgmgr32.dll", "clbcatq.dll", "combase.dll",
    "comctl32.dll", "comdlg32.dll", "coml2.dll", "credui.dll", "crypt32.dll", "cryptbase.dll",
    "cryptdll.dll", "cryptnet.dll", "cryptsp.dll", "cryptui.dll", "cryptxml.dll", "d2d1.dll",
    "d3d10.dll", "d3d10_1.dll", "d3d10core.dll", "d3d11.dll", "d3d12.dll", "d3d9.dll",
    "d3dcompiler_47.dll", "davclnt.dll", "dbgcore.dll", "dbgeng.dll", "dbghelp.dll",
    "dciman32.dll", "dcomp.dll", "ddraw.dll", "devobj.dll", "dhcpcsvc.dll", "dhcpcsvc6.dll",
    "dinput.dll", "dinput8.dll", "dnsapi.dll", "dpapi.dll", "dsound.dll", "dsrole.dll",
    "dwmapi.dll", "dwrite.dll", "dxgi.dll", "dxva2.dll", "esent.dll", "faultrep.dll",
    "fltlib.dll", "fontsub.dll", "fwpuclnt.dll", "gdi32.dll", "gdiplus.dll", "glu32.dll",
    "hid.dll", "hlink.dll", "httpapi.dll", "icm32.dll", "icmp.dll", "ieframe.dll",
    "imagehlp.dll", "imm32.dll", "inetmib1.dll", "iphlpapi.dll", "kernel32.dll",
    "kernelbase.dll", "ksuser.dll", "ktmw32.dll", "loadperf.dll", "lz32.dll", "mapi32.dll",
    "mgmtapi.dll", "mlang.dll", "mpr.dll", "mprapi.dll", "msacm32.dll", "msasn1.dll",
    "mscms.dll", "mscoree.dll", "msctf.dll", "msftedit.dll", "mshtml.dll", "msi.dll",
    "msimg32.dll", "msrating.dll", "mssign32.dll", "msv1_0.dll", "msvcrt.dll", "msvfw32.dll",
    "mswsock.dll", "ncrypt.dll", "ndfapi.dll", "netapi32.dll", "netutils.dll", "newdev.dll",
    "normaliz.dll", "nsi.dll", "ntdll.dll", "ntdsapi.dll", "ntmarta.dll", "odbc32.dll",
    "odbccp32.dll", "ole32.dll", "oleacc.dll", "oleaut32.dll", "oledlg.dll", "opengl32.dll",
    "pdh.dll", "powrprof.dll", "profapi.dll", "propsys.dll", "psapi.dll", "query.dll",
    "rasapi32.dll", "rasdlg.dll", "rasman.dll", "riched20.dll", "riched32.dll", "rpcrt4.dll",
    "rstrtmgr.dll", "rtutils.dll", "samcli.dll", "samlib.dll", "scarddlg.dll", "schannel.dll",
    "sechost.dll", "secur32.dll", "sensapi.dll", "setupapi.dll", "sfc.dll", "sfc_os.dll",
    "shcore.dll", "shdocvw.dll", "shell32.dll", "shfolder.dll", "shlwapi.dll", "slc.dll",
    "snmpapi.dll", "spoolss.dll", "srvcli.dll", "sspicli.dll", "sti.dll", "sxs.dll",
    "t2embed.dll", "tapi32.dll", "tbs.dll", "tdh.dll", "traffic.dll", "txfw32.dll",
    "ucrtbase.dll", "uiautomationcore.dll", "urlmon.dll", "user32.dll", "userenv.dll",
    "usp10.dll", "uxtheme.dll", "version.dll", "virtdisk.dll", "vssapi.dll", "webservices.dll",
    "wer.dll", "wevtapi.dll", "winbrand.dll", "windowscodecs.dll", "winhttp.dll",
    "wininet.dll", "winmm.dll", "winscard.dll", "winspool.drv", "winsta.dll", "wintrust.dll",
    "winusb.dll", "wkscli.dll", "wlanapi.dll", "wldap32.dll", "wmi.dll", "ws2_32.dll",
    "wscapi.dll", "wsnmp32.dll", "wsock32.dll", "wtsapi32.dll", "xinput1_4.dll",
    "xinput9_1_0.dll", "xmllite.dll",
};

int sk_is_windows_dll(const char *name, size_t n)
{
    if (sk_is_known_dll(name, n))
        return 1;
    // The table is sorted: a binary search in any case.
    size_t lo = 0, hi = sizeof windows_dlls / sizeof *windows_dlls;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        const char *k = windows_dlls[mid];
        size_t m = strlen(k);
        int c = 0;
        for (size_t i = 0; i < m && i < n && c == 0; i++) {
            unsigned char a = (unsigned char)name[i], b = (unsigned char)k[i];
            if (a >= 'A' && a <= 'Z')
                a = (unsigned char)(a - 'A' + 'a');
            c = (int)a - (int)b;
        }
        if (c == 0)
            c = n < m ? -1 : n > m ? 1 : 0;
        if (c == 0)
            return 1;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return 0;
}
