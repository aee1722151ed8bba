select a, 'x:y', "q:""r" from t /* :c */ where b = :b -- :d
 and c between :c1 and :C1 and q'{:z}' = :$e