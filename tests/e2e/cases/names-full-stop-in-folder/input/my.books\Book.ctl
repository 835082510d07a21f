my.books/chap.1
