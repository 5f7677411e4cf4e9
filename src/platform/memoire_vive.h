#pragma once
// Large buffers of working memory. An organisation's movements are held in
// one buffer of tens of megabytes, their views in buffers of megabytes;
// touched page by page, a new buffer costs a fault per 4 KiB page (over
// 10 µs each on the machines measured: more than filling it). Where the
// system has large pages, such a buffer is asked to be backed by them: a
// few dozen faults instead of thousands.

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace memoire_vive {

// The capacity to ask for a buffer of at least that many bytes, so that the
// memory the allocator maps for it is whole large pages (2 MiB each, at a
// 2 MiB boundary): a buffer of megabytes is then backed by large pages from
// its first byte to its last, not only in the middle. The size itself under
// a few megabytes, or where nothing is gained.
std::size_t capacitePourGrandesPages(std::size_t octets);

// Asks that the not yet touched memory [debut, debut + octets) be backed by
// large pages when the system offers them; does nothing elsewhere, or for a
// buffer under a few megabytes.
void preferGrandesPages(void *debut, std::size_t octets);

// A stretch of working memory mapped apart from the allocator's heaps, for
// what a page derives and holds whole while it is open (the journal of
// 200,000 movements): given back to the system the moment it goes, every
// page of it, without a trim of the heap, and never left as holes in the
// heap that the next allocations would have to fault in again one by one.
// Its bytes start as zeros; pages never written cost nothing but address
// space, so a generous size is cheap. Throws std::bad_alloc when the system
// has no room, as new does.
class Bloc
{
public:
    Bloc() = default;
    explicit Bloc(std::size_t octets);
    ~Bloc();
    Bloc(Bloc &&autre) noexcept;
    Bloc &operator=(Bloc &&autre) noexcept;
    Bloc(const Bloc &) = delete;
    Bloc &operator=(const Bloc &) = delete;

    void *donnees() const { return m_debut; }
    std::size_t octets() const { return m_octets; }
    // At least octets bytes, the present ones kept (the bytes may move: the
    // system moves the pages, it copies nothing where it can).
    void agrandir(std::size_t octets);

private:
    void liberer();
    void *m_debut = nullptr;
    std::size_t m_octets = 0;
};

// Gives the system back the free memory that the allocator keeps for later
// (after a page holding hundreds of megabytes is left, say), but reserve
// bytes at the top of the main heap. Costs a walk of the heaps, and the
// pages given back fault in again when next used: called when the program
// rests (Repos), not per allocation nor per page.
void rendreAuSysteme(std::size_t reserve = 0);

// A stretch of the address space, in whole 4 KiB pages.
struct Plage
{
    std::uintptr_t debut = 0;
    std::size_t octets = 0;
    bool operator==(const Plage &) const = default;
};
using Plages = std::vector<Plage>;

std::size_t octetsDe(const Plages &plages);

// Gives the free memory back as rendreAuSysteme does, and tells which pages
// of the main heap (where the window's thread allocates) went back: resident
// before, no longer after, so used since the memory last went back. Those
// are the pages the allocator hands out first to the next page opened, each
// faulted in again by it; given in the order it hands them out (the
// smallest free stretches first, each from its start). Empty where the
// system does not tell which pages are resident.
Plages rendreEtNoter(std::size_t reserve);

// The first stretches of plages holding at most plafond bytes in all (the
// last stretch cut to fit).
Plages premieres(const Plages &plages, std::size_t plafond);

// Faults the pages of plages back in without reading or writing a byte of
// them (a page still in use is left as it is; a page given back comes back
// as the zeros the allocator expects of it), a slice of 2 MiB at a time,
// stopping between two slices once arret is set. The bytes gone through;
// does nothing where the system cannot do it so (before Linux 5.14, and
// elsewhere than Linux). Safe on any thread, beside the window's thread
// using the same heap: the system alone touches the pages.
std::size_t rechauffer(const Plages &plages, const std::atomic<bool> &arret);

// What may tell the program that the person is back.
enum class Retour {
    Fenetre, // the window shown again or restored
    Saisie, // a key, click, wheel turn or mouse move from the system
};

// Under this, the pages given back are left to fault in one by one: a
// thread costs more than they do.
constexpr std::size_t kSeuilRechauffement = std::size_t(4) << 20;
// At most this much comes back at a return, what went back at the last
// rest first: what the largest pages take from the heap, not every page a
// long day of work ever freed. (The accounting page over 200,000 movements
// derives its journal in blocks mapped apart, Bloc, and takes a few
// megabytes of the heap; faulting in more beside its opening only slows
// it: the other thread holds the process's map while the page maps its
// blocks.)
constexpr std::size_t kPlafondRechauffement = std::size_t(32) << 20;

// Whether the pages given back while the person was away are faulted in
// again now, on another thread, before the person opens a page: at least
// kSeuilRechauffement bytes went back and none came back since, none is
// being faulted in already, and the person is back (the window restored,
// or an input while the window is shown: a minimized or hidden window gets
// none from the person).
bool rechaufferAuRetour(Retour retour, bool fenetreAbsente, bool enCours, std::size_t octetsRendus);

// What a rest keeps of the free top of the heap: the next page reuses it
// without a fault. (Buffers of megabytes are mapped apart by the C library
// and go back whole, at once, when freed; its thresholds are left to adapt
// by themselves: fixed lower, every such buffer would be faulted in anew
// each time, over 10 µs a page on the machines measured.)
constexpr std::size_t kReserve = std::size_t(32) << 20;

// Gives the free memory back once the person is away: the window minimized
// or hidden, or no key, click, wheel turn or mouse move for kDelaiMs after a
// page was opened or left. Never in the seconds a treasurer looks at a page:
// memory given back is faulted in again, 4 KiB at a time, by the next page
// opened (tens of thousands of faults for the accounting page over a large
// organisation: its opening twice as slow or more). So when the person comes
// back (the window restored, or the first input after a rest), the pages
// that went back (kPlafondRechauffement at most) are faulted in again on a
// thread of the global pool while the person reaches for a tile
// (rechaufferAuRetour): a page opened at once finds part of them there, the
// rest it faults in itself, each page once.
// What that brings back goes again at the next rest, as a left page's
// memory does; and a rest due while the pool still faults pages in waits
// for it to stop (at its next slice), so that nothing it brings back after
// the giving back stays.
class Repos : public QObject
{
    Q_OBJECT
public:
    // Five minutes: a treasurer counting the cash or talking to a member
    // leaves the keyboard for a minute or two and comes back to the same
    // pages; past five minutes without a key, a click or a move of the mouse
    // the person is away (a screen saver's usual wait), and what a left page
    // freed is handed back long before anyone misses it.
    static constexpr int kDelaiMs = 5 * 60 * 1000;
    // The wait advances by steps of a tenth of the delay: a timer waking
    // every 30 s, not at each key; the memory goes back between kDelaiMs and
    // kDelaiMs plus a step after the last input.
    static constexpr int kPas = 10;

    // The one of the program, made on the first call (after the
    // application object).
    static Repos &instance();

    // A page opened or left: what it freed goes back once the person is
    // away. Counts as input.
    void activite();
    // The window minimized or hidden: the person is away, the memory goes
    // back at the next turn of the event loop.
    void absence();
    // The window shown again or restored: the person is back; the pages
    // given back are faulted in again (rechaufferAuRetour).
    void retour();
    // ms more without input. The wait's steps call it; a measure stands for
    // a wait of that length with it. Gives the memory back once the quiet
    // reaches the delay.
    void ecouler(int ms);
    // Whether a rest is awaited (something freed and not yet given back).
    bool enAttente() const { return m_minuteur.isActive(); }
    // Whether pages are being faulted in again on the pool.
    bool enRechauffement() const { return bool(m_tache); }
    // The bytes given back and not faulted in again since (a page given
    // back at two rests counted twice).
    std::size_t octetsRendus() const { return m_octetsRendus; }
    // The quiet the memory waits for (tests shorten it).
    void definirDelai(int ms);
    int delai() const { return m_delai; }

signals:
    // Once the memory went back to the system, after a rest or an absence.
    void memoireRendue();
    // The person is back and the pages given back are being faulted in on
    // the pool (octets: their size).
    void rechauffementLance(qulonglong octets);
    // That faulting in ended, whole or stopped by an absence.
    void rechauffementFini();

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    // One faulting in on the pool: its pages and its stop, shared with the
    // pool's thread (the pages never change once it started).
    struct Tache
    {
        Plages plages;
        std::atomic<bool> arret{false};
    };

    explicit Repos(QObject *parent);
    void rendre();
    void revenir(Retour retour);
    void finRechauffement();
    // Keeps the first kPlafondRechauffement bytes of rendues as the pages to
    // bring back.
    void noterRendues(Plages rendues);
    // Input is looked at while a rest or the person's return is awaited.
    void suivreSaisies();

    QTimer m_minuteur;
    int m_delai = kDelaiMs;
    // Milliseconds without input since the last one.
    int m_calme = 0;
    bool m_filtre = false;
    // A giving back asked by absence() and not yet done.
    bool m_absence = false;
    // The window minimized or hidden, not shown again since.
    bool m_fenetreAbsente = false;
    // The pages given back and not faulted in again since, those of the
    // last rest first.
    Plages m_rendues;
    std::size_t m_octetsRendus = 0;
    // The faulting in running on the pool, if any (read and changed on the
    // window's thread only; the pool's thread holds its own share).
    std::shared_ptr<Tache> m_tache;
    // A rest came while it ran: the memory goes back once it stopped.
    bool m_rendreApres = false;
};

} // namespace memoire_vive
