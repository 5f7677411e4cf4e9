// Anchor of the pages library: widgets live in src/<dir>/ui/.
