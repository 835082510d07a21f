books.v2/CH1.DOC
