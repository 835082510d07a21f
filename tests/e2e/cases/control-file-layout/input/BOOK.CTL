
  	ONE.DOC

TWO.DOC  

threeFOUR.DOC
