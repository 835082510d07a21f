intro.md
