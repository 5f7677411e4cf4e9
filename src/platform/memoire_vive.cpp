#include "platform/memoire_vive.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
// Known to the system since Linux 6.1, not to every C library's headers.
#if defined(MADV_HUGEPAGE) && !defined(MADV_COLLAPSE)
#define MADV_COLLAPSE 25
#endif
#endif

#if defined(MADV_HUGEPAGE)
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kGrande = std::size_t(2) << 20;
// Under this, a buffer gains too little from large pages to be padded.
constexpr std::size_t kSeuil = std::size_t(3) << 20;

// Whether the system gives large pages at all (not when its administrator
// turned them off): buffers are then neither padded nor collapsed.
bool grandesPagesPermises()
{
    static const bool permises = [] {
        std::FILE *f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
        if (!f)
            return false;
        char ligne[128] = {};
        const bool lu = std::fgets(ligne, sizeof ligne, f) != nullptr;
        std::fclose(f);
        return lu && std::strstr(ligne, "[never]") == nullptr;
    }();
    return permises;
}

} // namespace
#endif

std::size_t memoire_vive::capacitePourGrandesPages(std::size_t octets)
{
#if defined(MADV_HUGEPAGE) && defined(__GLIBC__)
    // The C library maps a request of this size by itself, its size plus a
    // header of 16 bytes rounded up to whole 4 KiB pages; a recent Linux
    // places a mapping of whole 2 MiB extents at a 2 MiB boundary. Asking for
    // whole extents less the header makes the buffer start in the first
    // extent and end in the last one, every extent then a large page. Only
    // the untouched padding (under 2 MiB) is asked in vain.
    constexpr std::size_t kEnTete = 32;
    if (octets < kSeuil || octets > (std::size_t(1) << 40) || !grandesPagesPermises())
        return octets;
    return (octets + kEnTete + kGrande - 1) / kGrande * kGrande - kEnTete;
#else
    return octets;
#endif
}

void memoire_vive::preferGrandesPages(void *debut, std::size_t octets)
{
#if defined(MADV_HUGEPAGE)
    if (!debut || octets < kSeuil)
        return;
    // From the 4 KiB page the buffer starts in (a buffer of megabytes is
    // usually mapped apart by the C library, that page its own; otherwise
    // the advice reaches a neighbour's bytes, whose values it never
    // changes), so that a mapping laid out by capacitePourGrandesPages is
    // advised whole. Only the 2 MiB extents wholly inside the range can
    // become large pages.
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
    const auto d = reinterpret_cast<std::uintptr_t>(debut);
    const std::uintptr_t a = d & ~(page - 1);
    const std::uintptr_t b = (d + octets + page - 1) & ~(page - 1);
    if (b <= a)
        return;
    madvise(reinterpret_cast<void *>(a), b - a, MADV_HUGEPAGE); // advice only: a refusal changes nothing
#if defined(MADV_COLLAPSE)
    // The C library wrote its header in the first page before the advice
    // came: that page is an ordinary one, and the 2 MiB extent holding it
    // would be faulted in 4 KiB at a time (512 faults). That one extent is
    // made a large page now, when it lies wholly inside the range; a system
    // without this gives an error, and the extent stays as it was.
    const std::uintptr_t premiere = a & ~std::uintptr_t(kGrande - 1);
    if (premiere == a && b - a >= kGrande && grandesPagesPermises())
        madvise(reinterpret_cast<void *>(premiere), kGrande, MADV_COLLAPSE);
#endif
#else
    // Windows gives large pages only to a process holding the lock-memory
    // privilege: buffers there stay on ordinary pages.
    (void)debut;
    (void)octets;
#endif
}

#if defined(__GLIBC__)
#include <malloc.h>
#elif defined(_WIN32)
#include <malloc.h>
#include <windows.h>
#endif

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

void memoire_vive::rendreAuSysteme(std::size_t reserve)
{
#if defined(__GLIBC__)
    // glibc keeps what was freed in the middle of its heaps (and of each
    // thread's arena) for later allocations; trimming hands the whole free
    // pages back to the system, but reserve bytes at the top of the heap.
    malloc_trim(reserve);
#elif defined(_WIN32)
    (void)reserve; // the heap keeps no top of its own to spare
    // The C runtime's heap, then the process heap it sits on.
    _heapmin();
    HeapCompact(GetProcessHeap(), 0);
#endif
}

memoire_vive::Repos::Repos(QObject *parent) : QObject(parent)
{
    definirDelai(kDelaiMs);
    connect(&m_minuteur, &QTimer::timeout, this, [this] { ecouler(m_minuteur.interval()); });
}

memoire_vive::Repos &memoire_vive::Repos::instance()
{
    // Owned by the application: gone with it, never after it.
    static QPointer<Repos> repos;
    if (!repos)
        repos = new Repos(QCoreApplication::instance());
    return *repos;
}

void memoire_vive::Repos::definirDelai(int ms)
{
    m_delai = ms > 0 ? ms : 1;
    m_minuteur.setInterval(m_delai / kPas > 0 ? m_delai / kPas : 1);
}

void memoire_vive::Repos::activite()
{
    m_calme = 0;
    if (!m_minuteur.isActive())
        m_minuteur.start();
    // Input is looked at only while a rest is awaited: the rest of the time
    // no event is.
    if (!m_filtre && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_filtre = true;
    }
}

void memoire_vive::Repos::absence()
{
    // A window minimized is often hidden as well: one giving back for both.
    if (m_absence)
        return;
    m_absence = true;
    QMetaObject::invokeMethod(this, &Repos::rendre, Qt::QueuedConnection);
}

void memoire_vive::Repos::ecouler(int ms)
{
    if (!m_minuteur.isActive())
        return; // nothing freed since the memory last went back
    m_calme = ms >= m_delai - m_calme ? m_delai : m_calme + ms;
    if (m_calme >= m_delai)
        rendre();
}

bool memoire_vive::Repos::eventFilter(QObject *objet, QEvent *evenement)
{
    // Only what comes from the system is the person's: Qt sends moves of
    // its own when a page changes under a still mouse (a reload after a
    // sync while nobody is there). A store, not a timer restarted: mouse
    // moves come by the hundred.
    if (!evenement->spontaneous())
        return QObject::eventFilter(objet, evenement);
    switch (evenement->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin: m_calme = 0; break;
    default: break;
    }
    return QObject::eventFilter(objet, evenement);
}

void memoire_vive::Repos::rendre()
{
    m_minuteur.stop();
    m_calme = 0;
    m_absence = false;
    if (m_filtre && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
        m_filtre = false;
    }
    rendreAuSysteme(kReserve);
    emit memoireRendue();
}
