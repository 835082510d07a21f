CH1.DOC
/proc/self/fd/0
