#include "platform/memoire_vive.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
// Known to the system since Linux 6.1, not to every C library's headers.
#if defined(MADV_HUGEPAGE) && !defined(MADV_COLLAPSE)
#define MADV_COLLAPSE 25
#endif
// The same since Linux 5.14; an older system refuses it (EINVAL).
#if !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23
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
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

#if defined(__linux__)
std::size_t taillePage()
{
    const long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? std::size_t(p) : 4096;
}

// The main heap's stretches (the lines "[heap]" of the process's map: one,
// or several where part of it was advised large pages), where the window's
// thread allocates: the C library's other heaps serve other threads. None
// when the map cannot be read.
memoire_vive::Plages tasPrincipal()
{
    memoire_vive::Plages tas;
    std::FILE *f = std::fopen("/proc/self/maps", "r");
    if (!f)
        return tas;
    char ligne[512];
    bool debutDeLigne = true; // a long line is read in pieces
    while (std::fgets(ligne, sizeof ligne, f)) {
        const std::size_t n = std::strlen(ligne);
        const bool entiere = n > 0 && ligne[n - 1] == '\n';
        unsigned long a = 0, b = 0;
        if (debutDeLigne && entiere && std::strstr(ligne, " [heap]\n") && std::sscanf(ligne, "%lx-%lx", &a, &b) == 2
            && b > a)
            tas.push_back(memoire_vive::Plage{std::uintptr_t(a), std::size_t(b - a)});
        debutDeLigne = entiere;
    }
    std::fclose(f);
    return tas;
}

// One byte per page of p, its low bit set when the page is resident;
// empty when the system does not tell.
std::vector<unsigned char> pagesResidentes(const memoire_vive::Plage &p)
{
    std::vector<unsigned char> v(p.octets / taillePage());
    if (v.empty() || mincore(reinterpret_cast<void *>(p.debut), v.size() * taillePage(), v.data()) != 0)
        v.clear();
    return v;
}
#endif

} // namespace

memoire_vive::Plages memoire_vive::premieres(const Plages &plages, std::size_t plafond)
{
    Plages r;
    for (const Plage &p : plages) {
        if (plafond == 0)
            break;
        r.push_back(Plage{p.debut, std::min(p.octets, plafond)});
        plafond -= r.back().octets;
    }
    return r;
}

std::size_t memoire_vive::octetsDe(const Plages &plages)
{
    std::size_t n = 0;
    for (const Plage &p : plages)
        n += p.octets;
    return n;
}

memoire_vive::Plages memoire_vive::rendreEtNoter(std::size_t reserve)
{
#if defined(__linux__) && defined(__GLIBC__)
    const Plages tas = tasPrincipal();
    std::vector<std::vector<unsigned char>> avant;
    for (const Plage &p : tas)
        avant.push_back(pagesResidentes(p));
    rendreAuSysteme(reserve);
    // Only what is still mapped can be faulted in again: the heap's free
    // top goes back whole (the heap shorter).
    const Plages ensuite = tasPrincipal();
    const std::size_t page = taillePage();
    Plages rendues;
    for (std::size_t k = 0; k < tas.size(); ++k)
        for (const Plage &e : ensuite) {
            const std::uintptr_t debut = std::max(tas[k].debut, e.debut);
            const std::uintptr_t fin = std::min(tas[k].debut + tas[k].octets, e.debut + e.octets);
            if (fin <= debut || avant[k].empty())
                continue;
            const std::vector<unsigned char> apres = pagesResidentes(Plage{debut, fin - debut});
            const std::size_t decalage = (debut - tas[k].debut) / page;
            for (std::size_t i = 0; i < apres.size() && decalage + i < avant[k].size(); ++i) {
                if (!(avant[k][decalage + i] & 1) || (apres[i] & 1))
                    continue;
                const std::uintptr_t p = debut + i * page;
                if (!rendues.empty() && rendues.back().debut + rendues.back().octets == p)
                    rendues.back().octets += page;
                else
                    rendues.push_back(Plage{p, page});
            }
        }
    // A stretch is the inside of a free block. The allocator serves a
    // request from the smallest free block that holds it, and the next
    // small ones from what is left of that block: the blocks are reused
    // smallest first, each from its start.
    std::stable_sort(
        rendues.begin(), rendues.end(), [](const Plage &a, const Plage &b) { return a.octets < b.octets; });
    return rendues;
#else
    rendreAuSysteme(reserve);
    return {};
#endif
}

std::size_t memoire_vive::rechauffer(const Plages &plages, const std::atomic<bool> &arret)
{
    std::size_t faits = 0;
#if defined(__linux__)
    // A slice is a few milliseconds of the system's work: an absence stops
    // the whole soon after it came.
    constexpr std::size_t kTranche = std::size_t(2) << 20;
    for (const Plage &p : plages)
        for (std::size_t o = 0; o < p.octets; o += kTranche) {
            if (arret.load())
                return faits;
            const std::size_t n = std::min(kTranche, p.octets - o);
            // The system faults the pages in as a write would, without the
            // write. Unmapped since (the heap shortened): that slice is
            // skipped.
            if (madvise(reinterpret_cast<void *>(p.debut + o), n, MADV_POPULATE_WRITE) != 0 && errno == EINVAL)
                return faits; // a system without it
            faits += n;
        }
#else
    (void)plages;
    (void)arret;
#endif
    return faits;
}

bool memoire_vive::rechaufferAuRetour(Retour retour, bool fenetreAbsente, bool enCours, std::size_t octetsRendus)
{
    if (enCours || octetsRendus < kSeuilRechauffement)
        return false;
    return retour == Retour::Fenetre || !fenetreAbsente;
}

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
    // A faulting in still running at exit stops at its next slice: the
    // application waits for the pool's threads before it goes.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_tache)
                m_tache->arret = true;
        });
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
    suivreSaisies();
}

void memoire_vive::Repos::suivreSaisies()
{
    // Input is looked at only while a rest or the person's return is
    // awaited: the rest of the time no event is.
    const bool voulu = m_minuteur.isActive() || !m_rendues.empty();
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || voulu == m_filtre)
        return;
    if (voulu)
        app->installEventFilter(this);
    else
        app->removeEventFilter(this);
    m_filtre = voulu;
}

void memoire_vive::Repos::absence()
{
    m_fenetreAbsente = true;
    // Left again while the pages come back: they stop coming.
    if (m_tache)
        m_tache->arret = true;
    // A window minimized is often hidden as well: one giving back for both.
    if (m_absence)
        return;
    m_absence = true;
    QMetaObject::invokeMethod(this, &Repos::rendre, Qt::QueuedConnection);
}

void memoire_vive::Repos::retour()
{
    m_fenetreAbsente = false;
    revenir(Retour::Fenetre);
}

void memoire_vive::Repos::revenir(Retour retour)
{
    if (!rechaufferAuRetour(retour, m_fenetreAbsente, bool(m_tache), m_octetsRendus))
        return;
    auto tache = std::make_shared<Tache>();
    tache->plages = std::move(m_rendues);
    noterRendues({});
    m_tache = tache;
    const auto octets = qulonglong(octetsDe(tache->plages));
    // The pool the hub prepares its bundles on. The application waits for
    // its threads before its children (this object) go.
    QThreadPool::globalInstance()->start([this, tache]() {
        rechauffer(tache->plages, tache->arret);
        QMetaObject::invokeMethod(this, &Repos::finRechauffement, Qt::QueuedConnection);
    });
    // What comes back is free memory again: it goes at the next rest, as a
    // left page's does.
    activite();
    emit rechauffementLance(octets);
}

void memoire_vive::Repos::finRechauffement()
{
    const std::shared_ptr<Tache> finie = std::move(m_tache);
    m_tache.reset();
    // Stopped by an absence: what it did not reach is still given back, and
    // comes back at the next return.
    if (finie && finie->arret) {
        Plages rendues = std::move(m_rendues);
        rendues.insert(rendues.end(), finie->plages.begin(), finie->plages.end());
        noterRendues(std::move(rendues));
    }
    suivreSaisies();
    emit rechauffementFini();
    if (m_rendreApres) {
        m_rendreApres = false;
        rendre();
    }
}

void memoire_vive::Repos::noterRendues(Plages rendues)
{
    m_rendues = premieres(rendues, kPlafondRechauffement);
    m_octetsRendus = octetsDe(m_rendues);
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
    case QEvent::TouchBegin:
        m_calme = 0;
        // The first input after a rest: the person is back.
        if (m_octetsRendus > 0)
            revenir(Retour::Saisie);
        break;
    default: break;
    }
    return QObject::eventFilter(objet, evenement);
}

void memoire_vive::Repos::rendre()
{
    m_minuteur.stop();
    m_calme = 0;
    // Pages still coming back would stay once the rest is over: they stop
    // first, and the memory goes back then (finRechauffement).
    if (m_tache) {
        m_tache->arret = true;
        m_rendreApres = true;
        return;
    }
    m_absence = false;
    // This rest's pages first: the pages used last are those the next page
    // most likely needs.
    Plages rendues = rendreEtNoter(kReserve);
    rendues.insert(rendues.end(), m_rendues.begin(), m_rendues.end());
    noterRendues(std::move(rendues));
    suivreSaisies();
    emit memoireRendue();
}

// ---------------------------------------------------------------- blocks

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <limits>
#include <new>

namespace {

// A block of this size or more is laid on large pages where the system has
// them: a few faults of 2 MiB instead of one per 4 KiB page, each a new
// block's cost at every derivation (tens of microseconds apiece on the
// machines measured: more than writing the page).
constexpr std::size_t kBlocGrand = std::size_t(2) << 20;

bool blocEnGrandesPages(std::size_t octets)
{
#if defined(MADV_HUGEPAGE)
    return octets >= kBlocGrand && grandesPagesPermises();
#else
    (void)octets;
    return false;
#endif
}

std::size_t pagesEntieres(std::size_t octets)
{
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const std::size_t page = info.dwPageSize ? info.dwPageSize : 4096;
#else
    const long p = sysconf(_SC_PAGESIZE);
    const std::size_t page = p > 0 ? std::size_t(p) : 4096;
#endif
    const std::size_t unite = blocEnGrandesPages(octets) ? kBlocGrand : page;
    if (octets > std::numeric_limits<std::size_t>::max() / 2)
        throw std::bad_alloc();
    return (octets + unite - 1) / unite * unite;
}

// octets: a whole number of pages (pagesEntieres).
void *mapperBloc(std::size_t octets)
{
#if defined(_WIN32)
    void *p = VirtualAlloc(nullptr, octets, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p)
        throw std::bad_alloc();
    return p;
#else
    // No room reserved in advance: a page is the system's only once written.
#if defined(MAP_NORESERVE)
    constexpr int kDrapeaux = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
#else
    constexpr int kDrapeaux = MAP_PRIVATE | MAP_ANONYMOUS;
#endif
    const bool grandes = blocEnGrandesPages(octets);
    // A large page is a 2 MiB extent at a 2 MiB boundary: mapped with an
    // extent to spare, then cut to the boundary.
    const std::size_t demande = grandes ? octets + kBlocGrand : octets;
    void *p = mmap(nullptr, demande, PROT_READ | PROT_WRITE, kDrapeaux, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    if (grandes) {
        const auto debut = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t aligne = (debut + kBlocGrand - 1) & ~std::uintptr_t(kBlocGrand - 1);
        if (aligne > debut)
            munmap(p, aligne - debut);
        if (const std::size_t apres = debut + demande - (aligne + octets))
            munmap(reinterpret_cast<void *>(aligne + octets), apres);
        p = reinterpret_cast<void *>(aligne);
        madvise(p, octets, MADV_HUGEPAGE); // advice only: refused, the block stays on small pages
    }
#endif
    return p;
#endif
}

void demapperBloc(void *debut, std::size_t octets)
{
#if defined(_WIN32)
    (void)octets;
    VirtualFree(debut, 0, MEM_RELEASE);
#else
    munmap(debut, octets);
#endif
}

} // namespace

memoire_vive::Bloc::Bloc(std::size_t octets)
{
    if (octets == 0)
        return;
    const std::size_t n = pagesEntieres(octets);
    m_debut = mapperBloc(n);
    m_octets = n;
}

memoire_vive::Bloc::~Bloc()
{
    liberer();
}

memoire_vive::Bloc::Bloc(Bloc &&autre) noexcept : m_debut(autre.m_debut), m_octets(autre.m_octets)
{
    autre.m_debut = nullptr;
    autre.m_octets = 0;
}

memoire_vive::Bloc &memoire_vive::Bloc::operator=(Bloc &&autre) noexcept
{
    if (this != &autre) {
        liberer();
        m_debut = autre.m_debut;
        m_octets = autre.m_octets;
        autre.m_debut = nullptr;
        autre.m_octets = 0;
    }
    return *this;
}

void memoire_vive::Bloc::liberer()
{
    if (m_debut)
        demapperBloc(m_debut, m_octets);
    m_debut = nullptr;
    m_octets = 0;
}

void memoire_vive::Bloc::agrandir(std::size_t octets)
{
    if (octets <= m_octets)
        return;
    if (!m_debut) {
        *this = Bloc(octets);
        return;
    }
    const std::size_t n = pagesEntieres(std::max(octets, 2 * m_octets));
#if defined(__linux__)
    // The pages themselves move to a larger mapping laid out as a new one
    // (at a large page's boundary): nothing is copied.
    void *neuf = mapperBloc(n);
    void *p = mremap(m_debut, m_octets, n, MREMAP_MAYMOVE | MREMAP_FIXED, neuf);
    if (p == MAP_FAILED) {
        demapperBloc(neuf, n);
        throw std::bad_alloc();
    }
#if defined(MADV_HUGEPAGE)
    // The moved mapping keeps the advice of the old one, which a small
    // block never had.
    if (blocEnGrandesPages(n))
        madvise(p, n, MADV_HUGEPAGE);
#endif
    m_debut = p;
    m_octets = n;
#else
    Bloc plus(n);
    std::memcpy(plus.m_debut, m_debut, m_octets);
    *this = std::move(plus);
#endif
}
