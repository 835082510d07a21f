CH1.DOC
/dev/stdin
